#pragma once

#include "config/Config.h"
#include "config/ReplacementRule.h"

#include <QList>
#include <QString>

namespace sayvane {

// The "when I say … write …" rules at work on a transcript. Stateless.
namespace Replacements {

// The rules that apply to a dictation in `config`: the user's rules for its
// language or for every language, then, when switched on and the language
// is English (or detected), the spoken punctuation rules. A rule for a
// particular language is left out while the language is detected ("auto").
QList<ReplacementRule> forDictation(const Config& config);

// "comma" → ",", "full stop" → ".", "question mark" → "?", "new line" → a
// line break, and a few more of the kind; all for English.
const QList<ReplacementRule>& spokenPunctuation();

// Replaces every whole-word, case-insensitive occurrence of a rule's spoken
// phrase (its words separated by any white space) in one pass from left to
// right: where several rules match at one place the longest phrase wins (an
// earlier rule among equals), and written text is never matched again.
// Scripts written without spaces (Chinese, Japanese, Thai) have no word
// boundaries to respect. A rule whose written side is only punctuation or
// line breaks (a "mark") takes the place of the spacing and commas the
// engine put before the spoken word and of a comma or full stop right after
// it ("Hello, comma, world" → "Hello, world"); white space next to a written
// line break is dropped, and a word written as nothing takes one space
// next to it along. Anything else is written exactly as it stands.
QString apply(const QString& text, const QList<ReplacementRule>& rules);

}  // namespace Replacements

}  // namespace sayvane
