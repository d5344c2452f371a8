// TextInjector with the real clipboard of the shared X display: pastes into
// a real text field and into xterm, restores the earlier clipboard (served
// by another client with several formats), and the no-focus path.
#include "system/TextInjector.h"

#include "support/LogLines.h"
#include "support/QtPrinters.h"
#include "core/ManualClock.h"
#include "support/TestHome.h"
#include "support/x11/X11TestKit.h"
#include "support/doubles/RecordingInputInjector.h"
#include "system/x11/X11Clipboard.h"
#include "system/x11/X11InputInjector.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace sayvane;
using test::FakeKeyboard;
using Outcome = TextInjector::Outcome;

namespace {

const QString kNoFocusLine =
    QStringLiteral("insert: no focused text element — left transcript on clipboard");

class TextInjectorTest : public ::testing::Test {
protected:
    // The display's clipboard, read and written through the clipboard seam.
    x11::X11Clipboard& clipboard() { return m_clipboard; }

    ClipboardSnapshot clipboardNow()
    {
        ClipboardSnapshot now;
        clipboard().snapshot(Clipboard::Selection::clipboard, [&](ClipboardSnapshot taken) { now = std::move(taken); });
        return now;
    }

    QString clipboardText() { return clipboardNow().text(); }

    QStringList clipboardFormats()
    {
        QStringList formats;
        const ClipboardSnapshot now = clipboardNow();
        for (const auto& [format, bytes] : now.formats())
            formats << format;
        return formats;
    }

    QByteArray clipboardData(const QString& format)
    {
        const ClipboardSnapshot now = clipboardNow();
        for (const auto& [name, bytes] : now.formats())
            if (name == format)
                return bytes;
        return {};
    }

    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isOpen()) << "needs the X display of scripts/test-session.sh";
        use(x11Input);
    }
    void TearDown() override
    {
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

    // Pastes through `input` with the test's clock (or another).
    void use(InputInjector& input) { use(input, clock); }
    void use(InputInjector& input, Clock& time)
    {
        injector = std::make_unique<TextInjector>(clipboard(), input, time);
    }

    x11::X11Clipboard m_clipboard;
    ManualClock clock;
    FakeKeyboard keyboard;
    x11::X11InputInjector x11Input;
    std::unique_ptr<TextInjector> injector;
};

TEST_F(TextInjectorTest, PastesIntoTheFocusedFieldAndRestoresEveryFormatOneSecondLater)
{
    test::HelperProcess owner;
    ownClipboardElsewhere(owner, {"text/plain", "earlier text", "text/html", "<b>earlier</b> text"});
    test::TextField field;
    ASSERT_TRUE(field.open());

    EXPECT_EQ(injector->insert("Hello, wörld"), Outcome::pasted);
    EXPECT_EQ(clipboardFormats(), QStringList{"text/plain"});
    EXPECT_EQ(clipboardText(), "Hello, wörld");
    EXPECT_TRUE(field.waitForText("Hello, wörld"));

    clock.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(clipboardText(), "Hello, wörld");
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(clipboardText(), "earlier text");
    EXPECT_TRUE(clipboardFormats().contains("text/plain"));
    EXPECT_TRUE(clipboardFormats().contains("text/html"));
    EXPECT_EQ(clipboardData("text/html"), "<b>earlier</b> text");

    // What other clients now get from the clipboard is the earlier text.
    owner.stop();
    pasteByHand();
    EXPECT_TRUE(field.waitForText("Hello, wörldearlier text"));
}

TEST_F(TextInjectorTest, AnEmptyEarlierClipboardEndsEmpty)
{
    clipboard().restore({}, Clipboard::Selection::clipboard);
    ASSERT_TRUE(test::waitUntil([this] { return clipboardFormats().isEmpty(); }));
    test::TextField field;
    ASSERT_TRUE(field.open());

    EXPECT_EQ(injector->insert("transient"), Outcome::pasted);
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
        clipboard().setText("before");
        const QString text = byAnotherClient ? "dictated" : " again";
        EXPECT_EQ(injector->insert(text), Outcome::pasted);
        EXPECT_TRUE(field.waitForText(byAnotherClient ? "dictated" : "dictated again"));
        clock.advance(std::chrono::milliseconds(500));
        test::HelperProcess other;
        if (byAnotherClient)
            ownClipboardElsewhere(other, {"text/plain", "copied meanwhile"});
        else
            clipboard().setText("copied meanwhile");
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

    EXPECT_EQ(injector->insert(text), Outcome::pasted);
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
        clipboard().setText("earlier");
        keyboard.setFocus(target);
        const QString text = QStringLiteral("no field %1").arg(row);
        EXPECT_EQ(injector->insert(text), Outcome::copiedToClipboard);
        EXPECT_EQ(test::logMessages().count(kNoFocusLine), row);
        clock.advance(std::chrono::seconds(5));
        EXPECT_EQ(clipboardText(), text);
    }
}

TEST_F(TextInjectorTest, AnEmptyTextTouchesNothing)
{
    RecordingInputInjector recording;
    recording.focus.exists = true;
    use(recording);
    clipboard().setText("keep me");
    EXPECT_EQ(injector->insert(QString()), Outcome::copiedToClipboard);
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
    use(recording);
    clipboard().setText("earlier");

    EXPECT_EQ(injector->insert("held"), Outcome::pasted);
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
    use(recording);
    EXPECT_EQ(injector->insert("stuck"), Outcome::copiedToClipboard);
    clock.advance(std::chrono::milliseconds(1990));
    EXPECT_TRUE(recording.chords.isEmpty());
    clock.advance(std::chrono::milliseconds(30));
    EXPECT_EQ(recording.chords, QList<InputInjector::Chord>{InputInjector::Chord::ctrlShiftV});
    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(clipboardText(), "stuck");
}

TEST_F(TextInjectorTest, WhileRightAltIsHeldThePasteLandsOnceItIsReleased)
{
    use(x11Input, Clock::system());  // real polling of the keyboard
    test::TextField field;
    ASSERT_TRUE(field.open());
    keyboard.press(FakeKeyboard::kRightAlt);
    EXPECT_EQ(injector->insert("after release"), Outcome::pasted);
    test::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(field.text().isEmpty());
    keyboard.release(FakeKeyboard::kRightAlt);
    EXPECT_TRUE(field.waitForText("after release", 2000));
}

}  // namespace
