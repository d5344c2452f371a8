#pragma once

#include <QString>

namespace sayvane {

// Pure text clean-up applied to every transcript.
namespace TranscriptCleaner {

// Drops [bracketed], (parenthesised) and *starred* annotations and collapses
// white space. When `silenceLikely` (SilenceEvidence: a quiet recording, or
// the engine's own doubt) it also returns "" for a text that is only one of
// the phrases speech models invent for silence ("thank you", "thanks for
// watching", ...); from a recording with speech in it such a text is what
// the user said, and stays.
QString cleanTranscript(const QString& text, bool silenceLikely);

// Removes hesitation sounds (um, uh, er, erm, hmm and their stretched forms)
// and repairs the punctuation, spacing and capitalisation around them. These
// are English sounds: for any dictation language other than "en" or "auto"
// the text comes back unchanged, since "er" or "um" are real words elsewhere
// (German "er kommt um 8"). A word in capitals ("ER", "UM") is an acronym and
// never a filler.
QString removeFillerWords(const QString& text, const QString& language);

}  // namespace TranscriptCleaner

}  // namespace sayvane
