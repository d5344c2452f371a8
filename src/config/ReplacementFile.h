#pragma once

#include "config/ReplacementRule.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

namespace sayvane {

// Replacement rules as a plain text file, one rule a line:
//     spoken => written
//     [de] spoken => written        (a rule for one language)
//     # a comment
// Blank lines and lines starting with "#" are skipped. In the written side
// "\n" stands for a line break, "\t" for a tab and "\\" for a backslash;
// any other backslash is kept as it is. Both sides are trimmed.
class ReplacementFile final {
    Q_DECLARE_TR_FUNCTIONS(ReplacementFile)

public:
    struct Parsed {
        QList<ReplacementRule> rules;
        // One sentence for each line that could not be read, naming its
        // number ("Line 3: …"), in the user's language.
        QStringList problems;
    };

    static Parsed parse(const QString& text);
    // Reads back as `rules` through parse().
    static QString format(const QList<ReplacementRule>& rules);
};

}  // namespace sayvane
