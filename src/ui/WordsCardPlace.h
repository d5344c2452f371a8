#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

namespace sayvane {

// Where the pill goes with its card of words, so that the card leaves the
// line being written in clear where the caret's line is known. The pill's
// row keeps its usual place and the card grows upward from it; where that
// would cover the caret's line, the card grows downward instead, or the
// whole pill moves to the other side of the line (above it, else below);
// where none of that fits on the screen, the card is not shown (the pill
// shrinks back to its row).
struct WordsCardPlace {
    // The panel's top-left corner on the screen.
    QPoint topLeft;
    bool cardBelow = false;
    bool cardShown = true;

    // The gap kept between the pill and the caret's line.
    static constexpr int kCaretGap = 8;

    // `row` is the pill's row at its usual place, `available` the screen's
    // available area.
    static WordsCardPlace choose(const QRect& row, int cardHeight, const QRect& available,
                                 const std::optional<QRect>& caretLine);
};

}  // namespace sayvane
