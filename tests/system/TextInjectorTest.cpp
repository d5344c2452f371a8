// TextInjector with the real clipboard of the shared X display: pastes into
// a real text field and into xterm, restores the earlier clipboard (served
// by another client with several formats), and the no-focus path.
#include "system/TextInjector.h"

#include "support/LogLines.h"
#include "support/QtPrinters.h"
#include "core/ManualClock.h"
#include "support/TestHome.h"
#include "support/x11/X11TestKit.h"
#include "system/recording/RecordingInputInjector.h"
#include "system/x11/X11InputInjector.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace sayvane;
using test::FakeKeyboard;
using Outcome = TextInjector::Outcome;

namespace {

const QString kNoFocusLine =
    QStringLiteral("insert: no focused text element — left transcript on clipboard");

QClipboard* clipboard() { return QGuiApplication::clipboard(); }

QString clipboardText() { return clipboard()->text(); }

QStringList clipboardFormats()
{
    const QMimeData* data = clipboard()->mimeData();
    return data ? data->formats() : QStringList();
}

class TextInjectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isOpen()) << "needs the X display of scripts/test-session.sh";
        TextInjector::setClockForTesting(&clock);
    }
    void TearDown() override
    {
        TextInjector::setClockForTesting(nullptr);
        TextInjector::setBackendForTesting(nullptr);
        if (keyboard.isDown(FakeKeyboard::kRightAlt))
            keyboard.release(FakeKeyboard::kRightAlt);
    }

    // Another client takes the clipboard with these formats and keeps
    // serving them.
    void ownClipboardElsewhere(test::HelperProcess& owner, const QStringList& formatsAndData)
    {
        ASSERT_TRUE(owner.start(test::helperPath("sayvane-clipboard-owner"), formatsAndData));
        ASSERT_FALSE(owner.waitForLine("OWNED").isEmpty());
        ASSERT_TRUE(test::waitUntil([&] { return clipboardText() == formatsAndData.value(1); }));
    }

    // Pastes the clipboard into the field with a real Ctrl+V.
    void pasteByHand()
    {
        keyboard.press(FakeKeyboard::kLeftCtrl);
        keyboard.tap(55);  // v
        keyboard.release(FakeKeyboard::kLeftCtrl);
    }

    ManualClock clock;
    FakeKeyboard keyboard;
};

TEST_F(TextInjectorTest, PastesIntoTheFocusedFieldAndRestoresEveryFormatOneSecondLater)
{
    test::HelperProcess owner;
    ownClipboardElsewhere(owner, {"text/plain", "earlier text", "text/html", "<b>earlier</b> text"});
    test::TextField field;
    ASSERT_TRUE(field.open());

    EXPECT_EQ(TextInjector::insert("Hello, wörld"), Outcome::pasted);
    EXPECT_EQ(clipboardFormats(), QStringList{"text/plain"});
    EXPECT_EQ(clipboardText(), "Hello, wörld");
    EXPECT_TRUE(field.waitForText("Hello, wörld"));

    clock.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(clipboardText(), "Hello, wörld");
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(clipboardText(), "earlier text");
    const QMimeData* restored = clipboard()->mimeData();
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->formats().contains("text/plain"));
    EXPECT_TRUE(restored->formats().contains("text/html"));
    EXPECT_EQ(restored->data("text/html"), "<b>earlier</b> text");

    // What other clients now get from the clipboard is the earlier text.
    owner.stop();
    pasteByHand();
    EXPECT_TRUE(field.waitForText("Hello, wörldearlier text"));
}

TEST_F(TextInjectorTest, AnEmptyEarlierClipboardEndsEmpty)
{
    clipboard()->clear();
    ASSERT_TRUE(test::waitUntil([] { return clipboardFormats().isEmpty(); }));
    test::TextField field;
    ASSERT_TRUE(field.open());

    EXPECT_EQ(TextInjector::insert("transient"), Outcome::pasted);
    EXPECT_TRUE(field.waitForText("transient"));
    clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(clipboardFormats().isEmpty());
    EXPECT_TRUE(clipboardText().isEmpty());
}

TEST_F(TextInjectorTest, AClipboardWrittenMeanwhileIsLeftAlone)
{
    test::TextField field;
    ASSERT_TRUE(field.open());
    for (bool byAnotherClient : {true, false}) {
        SCOPED_TRACE(byAnotherClient ? "another client" : "this process");
        clipboard()->setText("before");
        const QString text = byAnotherClient ? "dictated" : " again";
        EXPECT_EQ(TextInjector::insert(text), Outcome::pasted);
        EXPECT_TRUE(field.waitForText(byAnotherClient ? "dictated" : "dictated again"));
        clock.advance(std::chrono::milliseconds(500));
        test::HelperProcess other;
        if (byAnotherClient)
            ownClipboardElsewhere(other, {"text/plain", "copied meanwhile"});
        else
            clipboard()->setText("copied meanwhile");
        clock.advance(std::chrono::milliseconds(500));
        EXPECT_EQ(clipboardText(), "copied meanwhile");
    }
}

TEST_F(TextInjectorTest, ATerminalGetsCtrlShiftV)
{
    // xterm binds no paste key by default; give it the Ctrl+Shift+V that
    // the common terminals have. It writes what it receives to a file.
    const QString out = test::TestHome::current()->path() + "/terminal.txt";
    const QString text = "echo 'dictated' && ls";
    test::HelperProcess xterm;
    ASSERT_TRUE(xterm.start(
        "xterm",
        {"-xrm", "XTerm*VT100.translations: #override Ctrl Shift <Key>V: insert-selection(CLIPBOARD)",
         "-e", "sh", "-c",
         QStringLiteral("stty -icanon -echo; head -c %1 > \"$0\"").arg(text.toUtf8().size()),
         out}));
    x11::X11InputInjector probe;
    ASSERT_TRUE(test::waitUntil([&] { return probe.focusedWindow().isTerminal; }, 10000))
        << probe.focusedWindow().windowClass.toStdString();
    test::waitUntil([] { return false; }, 300);  // the shell sets up the terminal

    EXPECT_EQ(TextInjector::insert(text), Outcome::pasted);
    QFile file(out);
    EXPECT_TRUE(test::waitUntil([&] { return file.size() >= text.toUtf8().size(); }, 5000));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), text);
}

TEST_F(TextInjectorTest, WithoutAFocusedWindowTheTextStaysOnTheClipboard)
{
    const QList<FakeKeyboard::FocusTarget> targets = {
        FakeKeyboard::FocusTarget::none, FakeKeyboard::FocusTarget::pointerRoot,
        FakeKeyboard::FocusTarget::root, FakeKeyboard::FocusTarget::wmCheckWindow};
    int row = 0;
    for (FakeKeyboard::FocusTarget target : targets) {
        SCOPED_TRACE(row++);
        clipboard()->setText("earlier");
        keyboard.setFocus(target);
        const QString text = QStringLiteral("no field %1").arg(row);
        EXPECT_EQ(TextInjector::insert(text), Outcome::copiedToClipboard);
        EXPECT_EQ(test::logMessages().count(kNoFocusLine), row);
        clock.advance(std::chrono::seconds(5));
        EXPECT_EQ(clipboardText(), text);
    }
}

TEST_F(TextInjectorTest, AnEmptyTextTouchesNothing)
{
    RecordingInputInjector recording;
    recording.focus.exists = true;
    TextInjector::setBackendForTesting(&recording);
    clipboard()->setText("keep me");
    EXPECT_EQ(TextInjector::insert(QString()), Outcome::copiedToClipboard);
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(clipboardText(), "keep me");
    EXPECT_EQ(recording.focusQueries, 0);
    EXPECT_TRUE(recording.chords.isEmpty());
    EXPECT_TRUE(test::logMessages().isEmpty());
}

TEST_F(TextInjectorTest, TheChordWaitsForHeldModifiersAndTheRestoreFollowsTheChord)
{
    RecordingInputInjector recording;
    recording.focus.exists = true;
    recording.modifierHeld = true;
    TextInjector::setBackendForTesting(&recording);
    clipboard()->setText("earlier");

    EXPECT_EQ(TextInjector::insert("held"), Outcome::pasted);
    EXPECT_TRUE(recording.chords.isEmpty());
    clock.advance(std::chrono::milliseconds(1200));
    EXPECT_TRUE(recording.chords.isEmpty());
    EXPECT_EQ(clipboardText(), "held");
    recording.modifierHeld = false;
    clock.advance(std::chrono::milliseconds(20));
    ASSERT_EQ(recording.chords, QList<InputInjector::Chord>{InputInjector::Chord::ctrlV});
    clock.advance(std::chrono::milliseconds(980));
    EXPECT_EQ(clipboardText(), "held");  // 1 s after the chord, not after the call
    clock.advance(std::chrono::milliseconds(20));
    EXPECT_EQ(clipboardText(), "earlier");
}

TEST_F(TextInjectorTest, AModifierHeldForeverDelaysTheChordByTwoSecondsAtMost)
{
    RecordingInputInjector recording;
    recording.modifierHeld = true;  // and no focus: the chord still goes out
    recording.focus.isTerminal = true;
    TextInjector::setBackendForTesting(&recording);
    EXPECT_EQ(TextInjector::insert("stuck"), Outcome::copiedToClipboard);
    clock.advance(std::chrono::milliseconds(1990));
    EXPECT_TRUE(recording.chords.isEmpty());
    clock.advance(std::chrono::milliseconds(30));
    EXPECT_EQ(recording.chords, QList<InputInjector::Chord>{InputInjector::Chord::ctrlShiftV});
    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(clipboardText(), "stuck");
}

TEST_F(TextInjectorTest, WhileRightAltIsHeldThePasteLandsOnceItIsReleased)
{
    TextInjector::setClockForTesting(nullptr);  // real polling of the keyboard
    test::TextField field;
    ASSERT_TRUE(field.open());
    keyboard.press(FakeKeyboard::kRightAlt);
    EXPECT_EQ(TextInjector::insert("after release"), Outcome::pasted);
    test::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(field.text().isEmpty());
    keyboard.release(FakeKeyboard::kRightAlt);
    EXPECT_TRUE(field.waitForText("after release", 2000));
}

}  // namespace
