// TextInjector with the real clipboard of the shared X display: pastes into
// a real text field, into stock terminals and into a plain X client that
// reads late, gives back the earlier clipboard of another program byte for
// byte once the target has read, keeps going past an owner that never
// answers, and sends nothing into a window of its own. The injector's timers
// run on a ManualClock; the programs around it run in real time.
#include "system/TextInjector.h"

#include "core/ManualClock.h"
#include "support/LogLines.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"
#include "support/doubles/RecordingInputInjector.h"
#include "support/x11/X11TestKit.h"
#include "system/x11/X11Clipboard.h"
#include "system/x11/X11InputInjector.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <optional>

namespace sayvane::test {
namespace {

using namespace std::chrono_literals;
using Outcome = TextInjector::Outcome;
using Selection = Clipboard::Selection;

class TextInjectorTest : public ::testing::Test {
protected:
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

    // Pastes through `input` with the test's clock (or another).
    void use(InputInjector& input, Clock& time) { injector = std::make_unique<TextInjector>(clipboard, input, time); }
    void use(InputInjector& input) { use(input, clock); }

    // Inserts `text` and waits until the outcome is known (the snapshot of
    // the earlier clipboard is taken in real time).
    std::optional<Outcome> insert(const QString& text)
    {
        auto outcome = std::make_shared<std::optional<Outcome>>();
        injector->insert(text, [outcome](Outcome known) { *outcome = known; });
        waitUntil([&] { return outcome->has_value(); }, 3000);
        return *outcome;
    }

    ClipboardSnapshot now(Selection selection = Selection::clipboard)
    {
        std::optional<ClipboardSnapshot> taken;
        clipboard.snapshot(selection, [&](ClipboardSnapshot snapshot) { taken = std::move(snapshot); });
        waitUntil([&] { return taken.has_value(); }, 3000);
        return taken.value_or(ClipboardSnapshot());
    }
    QString textNow(Selection selection = Selection::clipboard) { return now(selection).text(); }

    // Lets the read reports of the target's fetch arrive.
    static void settle(int ms = 150)
    {
        waitUntil([] { return false; }, ms);
    }

    x11::X11Clipboard clipboard;
    ManualClock clock;
    FakeKeyboard keyboard;
    x11::X11InputInjector x11Input;
    std::unique_ptr<TextInjector> injector;
};

TEST_F(TextInjectorTest, PastesIntoTheFocusedFieldAndTheEarlierClipboardComesBackASecondLater)
{
    HelperProcess owner;
    ASSERT_TRUE(owner.start(helperPath("sayvane-clipboard-owner"),
                            {"text/plain", "earlier text", "text/html", "<b>earlier</b> text"}));
    ASSERT_FALSE(owner.waitForLine("OWNED").isEmpty());
    ASSERT_TRUE(waitUntil([&] { return textNow() == "earlier text"; }));
    TextField field;
    ASSERT_TRUE(field.open());

    EXPECT_EQ(insert("Hello, wörld"), Outcome::pasted);
    EXPECT_TRUE(field.waitForText("Hello, wörld"));
    settle();
    clock.advance(999ms);
    EXPECT_EQ(textNow(), "Hello, wörld");
    clock.advance(1ms);
    EXPECT_EQ(textNow(), "earlier text");

    // What the field pastes now is the earlier text, served by us.
    owner.stop();
    keyboard.press(FakeKeyboard::kLeftCtrl);
    keyboard.tap(55);  // v
    keyboard.release(FakeKeyboard::kLeftCtrl);
    EXPECT_TRUE(field.waitForText("Hello, wörldearlier text"));
}

TEST_F(TextInjectorTest, ATargetThatReadsLateGetsTheTextAndThenTheEarlierClipboardByteForByte)
{
    QByteArray image(2048, Qt::Uninitialized);
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    const SelectionData earlier = {
        {"UTF8_STRING", "earlier wörds"}, {"text/html", "<i>earlier</i>"}, {"image/png", image}};
    SelectionOwner owner;
    ASSERT_TRUE(owner.own(earlier));
    // Busy for a moment after the key, while the injector's clock passes
    // 1.5 s: the restore waits for its read.
    PasteTarget target;
    ASSERT_TRUE(target.open(400));

    EXPECT_EQ(insert("dictated text"), Outcome::pasted);
    clock.advance(1500ms);
    EXPECT_TRUE(target.pasted().isEmpty()) << "the target was meant to be still busy";
    EXPECT_TRUE(waitUntil([&] { return !target.pasted().isEmpty(); }, 3000));
    EXPECT_EQ(target.pasted(), QStringList{"dictated text"});
    settle();
    clock.advance(TextInjector::kReadSettle - 1ms);
    EXPECT_EQ(textNow(), "dictated text");
    clock.advance(1ms);
    owner.stop();
    EXPECT_EQ(readSelection(), earlier);
}

// A frozen window may still read long after the limit: it must find the
// transcript, never the earlier clipboard (often a password).
TEST_F(TextInjectorTest, ATargetThatHasNotReadAtTheLimitNeverGetsTheEarlierClipboard)
{
    RecordingInputInjector nowhere;  // the chord reaches no one
    nowhere.focus.exists = true;
    use(nowhere);
    SelectionOwner owner;
    ASSERT_TRUE(owner.own({{"UTF8_STRING", "earlier"}}));
    QList<bool> kept;
    QObject::connect(injector.get(), &TextInjector::keptClipboardChanged, [&](bool now) { kept << now; });
    EXPECT_EQ(insert("unread"), Outcome::pasted);
    clock.advance(TextInjector::kReadLimit + 1s);
    EXPECT_EQ(textNow(), "unread");
    EXPECT_TRUE(injector->keepsEarlierClipboard());
    EXPECT_EQ(kept, QList<bool>{true});

    // The user asks for it back.
    injector->restoreKeptClipboard();
    EXPECT_EQ(textNow(), "earlier");
    EXPECT_FALSE(injector->keepsEarlierClipboard());
    EXPECT_EQ(kept, (QList<bool>{true, false}));
}

TEST_F(TextInjectorTest, ASelectionWrittenMeanwhileIsLeftAlone)
{
    // A text field pastes CLIPBOARD with Ctrl+V; xterm pastes PRIMARY with
    // Shift+Insert, and the CLIPBOARD written for it as well comes back.
    const QString out = TestHome::current()->path() + "/xterm.txt";
    for (Selection pasted : {Selection::clipboard, Selection::primary}) {
        const bool xterm = pasted == Selection::primary;
        SCOPED_TRACE(xterm ? "PRIMARY into xterm" : "CLIPBOARD into a text field");
        TextField field;
        HelperProcess terminal;
        if (xterm) {
            ASSERT_TRUE(terminal.start("xterm", {"-e", "sh", "-c", "stty -icanon -echo; cat > \"$0\"", out}));
            ASSERT_TRUE(waitUntil([&] { return x11Input.focusedWindow().windowClass == "xterm/XTerm"; }, 10000));
            settle(300);  // the shell sets up the terminal
        } else {
            ASSERT_TRUE(field.open());
        }
        auto received = [&](const QString& expected) {
            if (!xterm)
                return field.waitForText(expected);
            return waitUntil(
                [&] {
                    QFile file(out);
                    return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()) == expected;
                },
                5000);
        };
        for (bool byAnotherClient : {true, false}) {
            SCOPED_TRACE(byAnotherClient ? "another client" : "this process");
            clipboard.setText("before");
            clipboard.setText("before", Selection::primary);
            const QString text = byAnotherClient ? "dictated" : " again";
            EXPECT_EQ(insert(text), Outcome::pasted);
            EXPECT_TRUE(received(byAnotherClient ? "dictated" : "dictated again"));
            settle();
            clock.advance(500ms);
            SelectionOwner other;
            if (byAnotherClient)
                ASSERT_TRUE(other.own({{"UTF8_STRING", "copied meanwhile"}}, xterm));
            else
                clipboard.setText("copied meanwhile", pasted);
            clock.advance(TextInjector::kReadLimit);
            EXPECT_EQ(textNow(pasted), "copied meanwhile");
            if (xterm) {
                EXPECT_EQ(textNow(Selection::clipboard), "before");
            }
        }
        terminal.stop();
    }
}

TEST_F(TextInjectorTest, AnEmptyEarlierClipboardEndsEmpty)
{
    clipboard.restore({}, Selection::clipboard);
    ASSERT_TRUE(waitUntil([this] { return now().isEmpty(); }));
    TextField field;
    ASSERT_TRUE(field.open());
    EXPECT_EQ(insert("transient"), Outcome::pasted);
    EXPECT_TRUE(field.waitForText("transient"));
    settle();
    clock.advance(1s);
    EXPECT_TRUE(now().isEmpty());
}

TEST_F(TextInjectorTest, StockTerminalsReceiveTheText)
{
    // As they ship: xterm and urxvt paste PRIMARY with Shift+Insert, st the
    // clipboard with Ctrl+Shift+V. Each writes what it receives to a file.
    struct Case {
        const char* program;
        const char* windowClass;
    };
    const Case cases[] = {{"xterm", "xterm/XTerm"}, {"urxvt", "urxvt/URxvt"}, {"st", "st-256color/st-256color"}};
    const QString text = "echo 'dictated' && ls";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        SelectionOwner clipboardOwner, primaryOwner;
        ASSERT_TRUE(clipboardOwner.own({{"UTF8_STRING", "clipboard before"}}));
        ASSERT_TRUE(primaryOwner.own({{"UTF8_STRING", "selection before"}}, true));
        const QString out = TestHome::current()->path() + "/" + c.program + ".txt";
        HelperProcess terminal;
        ASSERT_TRUE(terminal.start(
            c.program,
            {"-e", "sh", "-c", QStringLiteral("stty -icanon -echo; head -c %1 > \"$0\"").arg(text.size()), out}));
        ASSERT_TRUE(waitUntil([&] { return x11Input.focusedWindow().windowClass == c.windowClass; }, 10000))
            << x11Input.focusedWindow().windowClass.toStdString();
        settle(300);  // the shell sets up the terminal

        EXPECT_EQ(insert(text), Outcome::pasted);
        QFile file(out);
        EXPECT_TRUE(waitUntil([&] { return file.size() >= text.size(); }, 5000));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()), text);
        settle();
        clock.advance(TextInjector::kRestoreDelay);
        // Given back where they were taken, left alone where they were not.
        EXPECT_EQ(textNow(Selection::clipboard), "clipboard before");
        EXPECT_EQ(textNow(Selection::primary), "selection before");
        EXPECT_EQ(primaryOwner.lines().contains("LOST"), c.program != std::string("st"));
        terminal.stop();
    }
}

TEST_F(TextInjectorTest, WithoutAFocusedWindowTheTextStaysOnTheClipboard)
{
    const QList<FakeKeyboard::FocusTarget> targets = {
        FakeKeyboard::FocusTarget::none, FakeKeyboard::FocusTarget::pointerRoot, FakeKeyboard::FocusTarget::root,
        FakeKeyboard::FocusTarget::wmCheckWindow};
    int row = 0;
    for (FakeKeyboard::FocusTarget target : targets) {
        SCOPED_TRACE(row++);
        clipboard.setText("earlier");
        keyboard.setFocus(target);
        const QString text = QStringLiteral("no field %1").arg(row);
        EXPECT_EQ(insert(text), Outcome::copiedToClipboard);
        clock.advance(TextInjector::kReadLimit);
        EXPECT_EQ(textNow(), text);
    }
}

TEST_F(TextInjectorTest, AWindowOfOurOwnGetsNoPaste)
{
    QLineEdit ours;
    ours.setWindowTitle("ours");
    ours.show();
    ours.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return x11Input.focusedWindow().isOurs; }, 5000));
    EXPECT_EQ(insert("not into ourselves"), Outcome::ownWindowFocused);
    settle(300);
    EXPECT_TRUE(ours.text().isEmpty());
    EXPECT_EQ(textNow(), "not into ourselves");

    // Another program's window is not ours.
    TextField field;
    ASSERT_TRUE(field.open());
    EXPECT_FALSE(x11Input.focusedWindow().isOurs);
}

TEST_F(TextInjectorTest, ControlCharactersNeverReachTheField)
{
    TextField field;
    ASSERT_TRUE(field.open());
    EXPECT_EQ(insert("one\x1b[201~two\x07three\x03"
                     "four"),
              Outcome::pasted);
    EXPECT_TRUE(field.waitForText("one[201~twothreefour")) << field.text().toStdString();
}

TEST_F(TextInjectorTest, AnOwnerThatNeverAnswersCostsTheBudgetAndThePasteGoesOn)
{
    SelectionOwner silent;
    ASSERT_TRUE(silent.own({{"UTF8_STRING", "never sent"}}, false, true));
    TextField field;
    ASSERT_TRUE(field.open());
    EXPECT_EQ(insert("despite the owner"), Outcome::pasted);
    EXPECT_TRUE(field.waitForText("despite the owner"));
    settle();
    clock.advance(TextInjector::kReadLimit);
    // Nothing of the earlier clipboard could be read: the text stays.
    EXPECT_EQ(textNow(), "despite the owner");
    EXPECT_EQ(logMessages().count("insert: the earlier clipboard could not be read — left transcript on clipboard"), 1);
}

TEST_F(TextInjectorTest, TwoTextsATenthOfASecondApartArePastedInOrderAndTheEarlierClipboardComesBack)
{
    SelectionOwner owner;
    ASSERT_TRUE(owner.own({{"UTF8_STRING", "my own clipboard"}}));
    TextField field;
    ASSERT_TRUE(field.open());
    injector->insert("first ");
    clock.advance(100ms);
    injector->insert("second");
    EXPECT_TRUE(field.waitForText("first "));
    settle();
    clock.advance(TextInjector::kReadSettle);
    EXPECT_TRUE(field.waitForText("first second")) << field.text().toStdString();
    settle();
    clock.advance(TextInjector::kReadLimit);
    owner.stop();
    EXPECT_EQ(textNow(), "my own clipboard");
}

TEST_F(TextInjectorTest, WhileRightAltIsHeldThePasteLandsOnceItIsReleased)
{
    use(x11Input, Clock::system());  // real polling of the keyboard
    TextField field;
    ASSERT_TRUE(field.open());
    keyboard.press(FakeKeyboard::kRightAlt);
    injector->insert("after release");
    settle(300);
    EXPECT_TRUE(field.text().isEmpty());
    keyboard.release(FakeKeyboard::kRightAlt);
    EXPECT_TRUE(field.waitForText("after release", 2000));
}

}  // namespace
}  // namespace sayvane::test
