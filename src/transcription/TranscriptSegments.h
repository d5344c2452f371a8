#pragma once

#include <QString>
#include <QStringList>

namespace sayvane {

// The pieces a transcription answer arrives in (whisper-server's segments, a
// service's verbose segments, the lines of a plain answer), made into one text.
namespace TranscriptSegments {

// Joins the segments in order with single spaces: each is trimmed, empty ones
// are skipped, and two segments meet without a space where the text on both
// sides is written without spaces between words (Chinese and Japanese).
QString join(const QStringList& segments);

// The same for an answer whose text holds one segment per line.
QString joinLines(const QString& text);

}  // namespace TranscriptSegments

}  // namespace sayvane
