#pragma once

#include <QCoreApplication>
#include <QString>

namespace sayvane {

// A value of config.json that could not be used (of the wrong type, out of
// its range, an unknown choice) and what is used in its place. The value
// itself is kept out for a secret (an API key), so that it reaches no notice
// and no log.
struct ReplacedValue {
    Q_DECLARE_TR_FUNCTIONS(ReplacedValue)

public:
    // "idleUnloadMinutes", or "apiKeys.openai" for one member of a map.
    QString key;
    // The value as written in the file, in JSON, shortened; empty for a secret.
    QString was;
    // The value used instead, in JSON; empty when the member is left out.
    QString instead;

    // "idleUnloadMinutes was -1; 0 is used instead", in the user's language.
    QString sentence() const;

    bool operator==(const ReplacedValue& other) const = default;
};

}  // namespace sayvane
