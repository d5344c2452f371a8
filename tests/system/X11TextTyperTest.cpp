// X11TextTyper on the shared X display: the text typed into a real text
// field of another process arrives exactly, characters the layout lacks
// included, the keyboard mapping is the same afterwards, the clipboard is
// never touched, and a key pressed by the user or a focus that moves stops
// the typing at once, saying how much went out.
#include "system/x11/X11TextTyper.h"
#include "core/Clock.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"
#include "support/x11/X11TestKit.h"

#include <QList>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <optional>

namespace sayvane::test {
namespace {

using End = TextTyper::Result::End;

// Every key code's symbols, as a client reads them.
QList<unsigned long> keyboardMapping()
{
    QList<unsigned long> all;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return all;
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(display, &low, &high);
    KeySym* map = XGetKeyboardMapping(display, KeyCode(low), high - low + 1, &perCode);
    for (int i = 0; map && i < (high - low + 1) * perCode; ++i)
        all.append(map[i]);
    if (map)
        XFree(map);
    XCloseDisplay(display);
    return all;
}

class X11TextTyperTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(keyboard.isOpen()) << "needs the X display of scripts/test-session.sh"; }

    std::optional<TextTyper::Result> type(const QString& text, const std::function<void()>& meanwhile = {})
    {
        std::optional<TextTyper::Result> result;
        typer.type(text, [&](const TextTyper::Result& r) { result = r; });
        if (meanwhile)
            meanwhile();
        waitUntil([&] { return result.has_value(); }, 20000);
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
    ASSERT_TRUE(field.open(true));
    const QList<unsigned long> mappingBefore = keyboardMapping();

    const QString text = QStringLiteral("Plain ASCII: Hello, World! 1+2=3 (ok) ~_|\n"
                                        "é ü ß € — “quotes”\tand ✓ twice: €€");
    const std::optional<TextTyper::Result> result = type(text);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->end, End::finished);
    EXPECT_EQ(result->typed, text.toUcs4().size());
    EXPECT_TRUE(field.waitForText(text)) << field.text().toStdString();

    EXPECT_EQ(keyboardMapping(), mappingBefore) << "the spare keys are empty again";
    EXPECT_EQ(readSelection(), clipboardBefore);
}

TEST_F(X11TextTyperTest, AKeyPressOrAFocusThatMovesStopsTheTypingAtOnce)
{
    const struct {
        const char* name;
        End end;
    } cases[] = {{"a key press", End::keyPressed}, {"the focus moves", End::focusMoved}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextField field;
        ASSERT_TRUE(field.open());
        const QList<unsigned long> mappingBefore = keyboardMapping();
        const QString text = QString(3000, QLatin1Char('x')) + QStringLiteral("€");
        const std::optional<TextTyper::Result> result = type(text, [&] {
            ASSERT_TRUE(waitUntil([&] { return !field.text().isEmpty(); }, 5000));
            if (c.end == End::keyPressed)
                keyboard.press(FakeKeyboard::kLeftCtrl);
            else
                keyboard.setFocus(FakeKeyboard::FocusTarget::root);
        });
        if (c.end == End::keyPressed)
            keyboard.release(FakeKeyboard::kLeftCtrl);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->end, c.end);
        EXPECT_GT(result->typed, 0);
        EXPECT_LT(result->typed, 3000) << "stopped long before the end";
        EXPECT_EQ(result->total, 3001);
        if (c.end == End::keyPressed) {
            EXPECT_TRUE(field.waitForText(QString(result->typed, QLatin1Char('x'))));
        }
        EXPECT_EQ(keyboardMapping(), mappingBefore);
    }
}

}  // namespace
}  // namespace sayvane::test
