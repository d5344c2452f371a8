#include "transcription/TranscriptCleaner.h"

namespace sayvane::TranscriptCleaner {

QString cleanTranscript(const QString& text) { return text; }
QString removeFillerWords(const QString& text) { return text; }

}  // namespace sayvane::TranscriptCleaner
