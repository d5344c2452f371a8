#include "ui/WordsCardPlace.h"

namespace sayvane {

WordsCardPlace WordsCardPlace::choose(const QRect& row, int cardHeight, const QRect& available,
                                      const std::optional<QRect>& caretLine)
{
    const WordsCardPlace usual{row.topLeft() - QPoint(0, cardHeight), false, true};
    if (!caretLine || caretLine->isEmpty())
        return usual;
    const QRect caret = *caretLine;
    const QSize size(row.width(), row.height() + cardHeight);
    const auto clear = [&](const WordsCardPlace& place) {
        const QRect panel(place.topLeft, size);
        return available.contains(panel) && !panel.intersects(caret);
    };
    if (clear(usual))
        return usual;
    const WordsCardPlace below{row.topLeft(), true, true};
    if (clear(below))
        return below;
    const WordsCardPlace overTheLine{QPoint(row.x(), caret.top() - kCaretGap - size.height()), false, true};
    if (clear(overTheLine))
        return overTheLine;
    const WordsCardPlace underTheLine{QPoint(row.x(), caret.bottom() + 1 + kCaretGap), false, true};
    if (clear(underTheLine))
        return underTheLine;
    return {row.topLeft(), false, false};
}

}  // namespace sayvane
