#pragma once

#include <QList>
#include <QString>

namespace sayvane {

// The languages the language picker offers: `code` is what the configuration
// stores, `name` what the picker shows.
struct Language {
    QString code;
    QString name;
};

namespace Languages {

// The 29 entries, "auto" (Auto-detect) first.
const QList<Language>& all();

}  // namespace Languages

}  // namespace sayvane
