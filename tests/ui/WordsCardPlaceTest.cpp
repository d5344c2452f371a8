// Where the pill with its card of words goes beside the caret's line.
#include "ui/WordsCardPlace.h"

#include <gtest/gtest.h>

namespace sayvane {
namespace {

// A 1280 x 800 screen; the pill's row at its usual place, 60 px above the
// bottom, and a card of 48 px.
const QRect kScreen(0, 0, 1280, 800);
const QRect kRow(480, 684, 320, 56);
constexpr int kCard = 48;

TEST(WordsCardPlaceTest, TheCardLeavesTheCaretLineClear)
{
    struct Case {
        const char* name;
        std::optional<QRect> caret;
        QPoint topLeft;
        bool below;
        bool shown;
    };
    const Case cases[] = {
        {"no caret known: upward", std::nullopt, {480, 636}, false, true},
        {"caret far above", QRect(100, 100, 2, 18), {480, 636}, false, true},
        {"caret beside the card", QRect(900, 650, 2, 18), {480, 636}, false, true},
        {"caret in the card's way: downward", QRect(600, 650, 2, 18), {480, 684}, true, true},
        // Under the pill's own row too: the whole pill goes above the line.
        {"caret on the row", QRect(600, 700, 2, 18), {480, 700 - 8 - 104}, false, true},
        {"caret below the row", QRect(600, 760, 2, 18), {480, 636}, false, true},
    };
    for (const Case& c : cases) {
        const WordsCardPlace place = WordsCardPlace::choose(kRow, kCard, kScreen, c.caret);
        EXPECT_EQ(place.topLeft, c.topLeft) << c.name;
        EXPECT_EQ(place.cardBelow, c.below) << c.name;
        EXPECT_EQ(place.cardShown, c.shown) << c.name;
        if (c.caret && place.cardShown) {
            EXPECT_FALSE(QRect(place.topLeft, QSize(320, 56 + kCard)).intersects(*c.caret)) << c.name;
        }
    }
}

TEST(WordsCardPlaceTest, WithoutRoomOnEitherSideOfTheLineTheCardIsNotShown)
{
    // A screen just tall enough for the pill, the caret's line through it.
    const QRect screen(0, 600, 1280, 120);
    const QRect row(480, 604, 320, 56);
    const WordsCardPlace place = WordsCardPlace::choose(row, kCard, screen, QRect(600, 620, 2, 18));
    EXPECT_FALSE(place.cardShown);
    EXPECT_EQ(place.topLeft, row.topLeft());
}

}  // namespace
}  // namespace sayvane
