#pragma once

#include <QString>

namespace sayvane {

// "When I say `spoken`, write `written`": `spoken` is a word or phrase,
// matched without regard to case as whole words; `written` goes in exactly
// as it stands (line breaks included). `language` is the dictation language
// the rule is for ("de"); empty for every language.
struct ReplacementRule {
    QString spoken;
    QString written;
    QString language;

    bool operator==(const ReplacementRule& other) const = default;
};

}  // namespace sayvane
