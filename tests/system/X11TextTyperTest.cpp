// X11TextTyper on the shared X display: the text typed into a real text
// field of another process arrives exactly, characters the layout lacks
// included, the keyboard mapping is the same afterwards, the clipboard is
// never touched, and a key pressed by the user or a focus that moves stops
// the typing at once, saying how much went out.
#include "system/x11/X11TextTyper.h"
#include "core/Clock.h"
#include "core/ManualClock.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"
#include "support/doubles/RecordingInputInjector.h"
#include "support/x11/X11TestKit.h"
#include "system/TextInjector.h"
#include "system/x11/X11Clipboard.h"
#include "system/x11/X11InputInjector.h"

#include <QList>

#include <gtest/gtest.h>

#include <optional>

namespace sayvane::test {
namespace {

using End = TextTyper::Result::End;

class X11TextTyperTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(keyboard.isOpen()) << "needs the X display of scripts/test-session.sh"; }

    std::optional<TextTyper::Result> type(const QString& text, const std::function<void()>& meanwhile = {})
    {
        std::optional<TextTyper::Result> result;
        typer.type(text, [&](const TextTyper::Result& r) { result = r; });
        if (meanwhile)
            meanwhile();
        waitUntil([&] { return result.has_value(); }, 60000);
        return result;
    }

    FakeKeyboard keyboard;
    x11::X11TextTyper typer{Clock::system()};
};

TEST_F(X11TextTyperTest, EveryCharacterArrivesExactlyAndTheMappingAndClipboardStayAsTheyWere)
{
    SelectionOwner owner;
    ASSERT_TRUE(owner.own({{"UTF8_STRING", "the user's clipboard"}}));
    const SelectionData clipboardBefore = readSelection();
    TextField field;
    ASSERT_TRUE(field.open({QStringLiteral("--multiline")}));
    const QList<unsigned long> mappingBefore = keyboard.keyboardMapping();

    const QString text = QStringLiteral("Plain ASCII: Hello, World! 1+2=3 (ok) ~_|\n"
                                        "é ü ß € — “quotes”\tand ✓ twice: €€");
    const std::optional<TextTyper::Result> result = type(text);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->end, End::finished);
    EXPECT_EQ(result->typed, text.toUcs4().size());
    EXPECT_TRUE(field.waitForText(text)) << field.text().toStdString();

    EXPECT_TRUE(waitUntil([&] { return keyboard.keyboardMapping() == mappingBefore; }, 3000))
        << "the spare keys are empty again a moment later";
    EXPECT_EQ(readSelection(), clipboardBefore);
}

TEST_F(X11TextTyperTest, AKeyPressOrAFocusThatMovesStopsTheTypingAtOnce)
{
    // A tap over before the typer looks again, and a focus that is back on
    // the field by then (as a window manager gives it back), stop it too:
    // the keys typed meanwhile went elsewhere.
    enum class Act { hold, tap, focusRoot, focusAwayAndBack };
    const struct {
        const char* name;
        Act act;
        End end;
    } cases[] = {{"a key held", Act::hold, End::keyPressed},
                 {"a short tap", Act::tap, End::keyPressed},
                 {"the focus moves", Act::focusRoot, End::focusMoved},
                 {"the focus leaves and comes back", Act::focusAwayAndBack, End::focusMoved}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextField field;
        ASSERT_TRUE(field.open());
        const QList<unsigned long> mappingBefore = keyboard.keyboardMapping();
        // Long enough that the field shows its first letters well before the
        // end, even when the field's process is slow to take them.
        const QString text = QString(20000, QLatin1Char('x')) + QStringLiteral("€");
        const std::optional<TextTyper::Result> result = type(text, [&] {
            ASSERT_TRUE(waitUntil([&] { return !field.text().isEmpty(); }, 5000));
            switch (c.act) {
            case Act::hold:
                keyboard.press(FakeKeyboard::kLeftCtrl);
                break;
            case Act::tap:
                keyboard.tap(FakeKeyboard::kLeftCtrl);
                break;
            case Act::focusRoot:
                keyboard.setFocus(FakeKeyboard::FocusTarget::root);
                break;
            case Act::focusAwayAndBack:
                keyboard.setFocus(FakeKeyboard::FocusTarget::root);
                keyboard.setFocus(field.window());
                break;
            }
        });
        if (c.act == Act::hold)
            keyboard.release(FakeKeyboard::kLeftCtrl);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->end, c.end);
        EXPECT_GT(result->typed, 0);
        EXPECT_LT(result->typed, 20000) << "stopped before the end";
        EXPECT_EQ(result->total, 20001);
        if (c.end == End::keyPressed) {
            EXPECT_TRUE(field.waitForText(QString(result->typed, QLatin1Char('x'))));
        }
        EXPECT_TRUE(waitUntil([&] { return keyboard.keyboardMapping() == mappingBefore; }, 3000));
    }
}

TEST_F(X11TextTyperTest, TheInjectorTypesAsToldAndNeverIntoOurOwnWindow)
{
    // Typing always; typing only where no paste keys can be sent; and a
    // window of our own, which gets nothing typed.
    const struct {
        const char* name;
        TextInjector::Typing typing;
        bool chordsWork;
        bool ours;
        bool typed;
    } cases[] = {
        {"always", {true, false}, true, false, true},
        {"as the fallback", {false, true}, false, false, true},
        {"no fallback asked for", {false, false}, false, false, false},
        {"our own window", {true, false}, true, true, false},
    };
    x11::X11Clipboard clipboard;
    ManualClock clock;
    auto typer = std::make_shared<x11::X11TextTyper>(Clock::system());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionOwner owner;
        ASSERT_TRUE(owner.own({{"UTF8_STRING", "kept"}}));
        TextField field;
        ASSERT_TRUE(field.open());
        RecordingInputInjector input;
        input.focus.exists = true;
        input.focus.isOurs = c.ours;
        input.canSend = c.chordsWork;
        TextInjector injector(clipboard, input, clock);
        injector.setTyping(typer, [&c] { return c.typing; });

        std::optional<TextInjector::Outcome> outcome;
        injector.insert(QStringLiteral("typed ü €"), [&](TextInjector::Outcome o) { outcome = o; });
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 5000));
        EXPECT_EQ(*outcome == TextInjector::Outcome::pasted, c.typed);
        if (c.typed) {
            EXPECT_TRUE(field.waitForText(QStringLiteral("typed ü €"))) << field.text().toStdString();
            EXPECT_EQ(readSelection(), (SelectionData{{"UTF8_STRING", "kept"}})) << "the clipboard is left alone";
        } else {
            waitUntil([] { return false; }, 200);
            EXPECT_EQ(field.text(), QString());
        }
        EXPECT_TRUE(input.chords.isEmpty());
        clock.advance(std::chrono::seconds(11));
    }
}

}  // namespace
}  // namespace sayvane::test
