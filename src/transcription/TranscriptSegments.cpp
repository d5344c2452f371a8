#include "transcription/TranscriptSegments.h"

namespace sayvane::TranscriptSegments {

namespace {

// Scripts written without spaces between words, and the punctuation and
// full-width forms used with them.
bool isUnspaced(char32_t c)
{
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF)) {
        return true;
    }
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return true;
    default:
        return false;
    }
}

char32_t firstCodePoint(const QString& text)
{
    const QList<uint> points = text.left(2).toUcs4();
    return points.isEmpty() ? 0 : points.first();
}

char32_t lastCodePoint(const QString& text)
{
    const QList<uint> points = text.right(2).toUcs4();
    return points.isEmpty() ? 0 : points.last();
}

}  // namespace

QString join(const QStringList& segments)
{
    QString joined;
    for (const QString& segment : segments) {
        const QString piece = segment.trimmed();
        if (piece.isEmpty()) {
            continue;
        }
        if (!joined.isEmpty() && !(isUnspaced(lastCodePoint(joined)) && isUnspaced(firstCodePoint(piece)))) {
            joined += u' ';
        }
        joined += piece;
    }
    return joined;
}

QString joinLines(const QString& text) { return join(text.split(u'\n')); }

}  // namespace sayvane::TranscriptSegments
