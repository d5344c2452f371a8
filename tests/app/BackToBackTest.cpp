// Dictation after dictation with the built `sayvane` program on the shared
// display: the next hold while the last text arrives, our own paste keys
// during a hold, the focus moved before a slow text, Escape during the
// tail, a held Shift, a foreign copy before the chord and a frozen target.
// Real key events through XTest, a text field of another process, the real
// clipboard and the whisper-server stand-in with a delay.
#include "EndToEndFixture.h"

namespace sayvane::test {
namespace {

const QString kFirst = QStringLiteral("First sentence.");
const QString kSecond = QStringLiteral("Second sentence.");

class BackToBackTest : public EndToEndTest {
protected:
    // Every transcription from now on answers `text` after `delayMs`.
    void answer(const QString& text, int delayMs)
    {
        setControl(QJsonObject{{"inference",
                                QJsonObject{{"status", 200},
                                            {"body", QStringLiteral("{\"text\": \" %1\\n\"}").arg(text)},
                                            {"contentType", "application/json"},
                                            {"delayMs", delayMs}}}});
    }
    bool waitForRequests(int count, int timeoutMs = 10000)
    {
        return waitUntil([&] { return inferenceRequests() >= count; }, timeoutMs);
    }
    // Speaks and keeps the key (or the dictation) going until `ms` have
    // passed since it began.
    void speakFor(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        speak();
        if (timer.elapsed() < ms)
            waitMs(int(ms - timer.elapsed()));
    }

    static constexpr int kLeftShift = 50;
    // A dictation into `field` whose text, a second late, finds left Shift
    // held down.
    void dictateWithShiftHeld(TextField& field, FakeKeyboard& keyboard)
    {
        answer(kFirst, 1000);
        launch();
        ASSERT_TRUE(field.open());
        dictate(keyboard);
        keyboard.press(kLeftShift);
    }
};

struct Mode {
    const char* name;
    HotkeyChoice key;
    int keycode;
    bool toggle;
};

class NextDictation : public BackToBackTest, public ::testing::WithParamInterface<Mode> {};

// The first text arrives while the key is down again for the next one: it
// waits for the release, both land in spoken order, and the user's own
// clipboard comes back.
TEST_P(NextDictation, NeverSwallowsTheLastText)
{
    const Mode mode = GetParam();
    config.hotkey = mode.key;
    if (mode.toggle)
        config.activationMode = ActivationMode::toggle;
    answer(kFirst, 1000);
    launch();
    TextField field;
    ASSERT_TRUE(field.open());
    x11::X11Clipboard clipboard;
    clipboard.setText(QStringLiteral("the user's own"));
    FakeKeyboard keyboard;
    auto start = [&] { mode.toggle ? keyboard.tap(mode.keycode) : keyboard.press(mode.keycode); };
    auto stop = [&] { mode.toggle ? keyboard.tap(mode.keycode) : keyboard.release(mode.keycode); };

    start();
    waitMs(150);
    speak();
    stop();
    waitMs(300);
    start();
    ASSERT_TRUE(waitForRequests(1));
    answer(kSecond, 1000);
    speakFor(4000);
    EXPECT_EQ(field.text(), mode.toggle ? kFirst : QString()) << "a held key holds the text back until its release";
    stop();

    ASSERT_TRUE(field.waitForText(kFirst + kSecond, 10000)) << field.text().toStdString();
    EXPECT_EQ(inferenceRequests(), 2);
    waitMs(1500);
    EXPECT_EQ(clipboardText(clipboard), QStringLiteral("the user's own"));
    EXPECT_FALSE(logText().contains(QStringLiteral("left transcript on clipboard"))) << logText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachWay, NextDictation,
                         ::testing::Values(Mode{"rightAlt", HotkeyChoice::rightAlt, FakeKeyboard::kRightAlt, false},
                                           Mode{"rightCtrl", HotkeyChoice::rightCtrl, FakeKeyboard::kRightCtrl, false},
                                           Mode{"toggle", HotkeyChoice::rightAlt, FakeKeyboard::kRightAlt, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Our Ctrl+V during the first second of a hold is not another key pressed
// early (the AltGr rule), and a key the user presses during it still counts.
TEST_F(BackToBackTest, OurPasteKeysDuringATriggeredHoldAreNotTheUsers)
{
    answer(kFirst, 700);
    launch();
    TextField field;
    ASSERT_TRUE(field.open());

    ASSERT_EQ(run({QStringLiteral("--press")}).exitCode, 0);
    waitMs(150);
    speak();
    ASSERT_EQ(run({QStringLiteral("--release")}).exitCode, 0);
    ASSERT_TRUE(waitForRequests(1));
    answer(kSecond, 0);
    ASSERT_EQ(run({QStringLiteral("--press")}).exitCode, 0);
    ASSERT_TRUE(field.waitForText(kFirst, 5000)) << field.text().toStdString();
    speak();
    ASSERT_EQ(run({QStringLiteral("--release")}).exitCode, 0);
    ASSERT_TRUE(field.waitForText(kFirst + kSecond, 10000)) << field.text().toStdString();
    EXPECT_EQ(inferenceRequests(), 2);

    // A third hold, and Escape pressed by the user right as the second
    // dictation's text goes in: that hold is cancelled.
    answer(kFirst, 700);
    ASSERT_EQ(run({QStringLiteral("--press")}).exitCode, 0);
    waitMs(150);
    speak();
    ASSERT_EQ(run({QStringLiteral("--release")}).exitCode, 0);
    ASSERT_TRUE(waitForRequests(3));
    ASSERT_EQ(run({QStringLiteral("--press")}).exitCode, 0);
    FakeKeyboard keyboard;
    ASSERT_TRUE(field.waitForText(kFirst + kSecond + kFirst, 5000)) << field.text().toStdString();
    keyboard.tap(kEscape);
    waitMs(300);
    speak();
    ASSERT_EQ(run({QStringLiteral("--release")}).exitCode, 0);
    waitMs(1500);
    EXPECT_EQ(inferenceRequests(), 3) << "the hold Escape cancelled was sent";
}

TEST_F(BackToBackTest, ATextWhoseWindowLostTheFocusGoesToTheClipboardOnly)
{
    answer(kFirst, 2500);
    launch();
    TextField spokenInto;
    ASSERT_TRUE(spokenInto.open());
    x11::X11Clipboard clipboard;
    clipboard.setText(QStringLiteral("the user's own"));
    FakeKeyboard keyboard;
    dictate(keyboard);
    ASSERT_TRUE(waitForRequests(1));
    TextField other;
    ASSERT_TRUE(other.open());

    ASSERT_TRUE(waitForLog(QStringLiteral("insert: the window dictated into is no longer in front"), 10000))
        << logText().toStdString();
    waitMs(500);
    EXPECT_TRUE(other.text().isEmpty()) << other.text().toStdString();
    EXPECT_TRUE(spokenInto.text().isEmpty()) << spokenInto.text().toStdString();
    EXPECT_EQ(clipboardText(clipboard), kFirst);
    const QList<QJsonObject> told = alerts();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].value("message").toString(),
              QStringLiteral("Your text is on the clipboard — the window you dictated into is no longer in front"));
}

TEST_F(BackToBackTest, EscapeDuringTheTailCancelsTheDictation)
{
    config.keepListeningSeconds = 0.5;
    launch();
    TextField field;
    ASSERT_TRUE(field.open());
    FakeKeyboard keyboard;
    dictate(keyboard);
    waitMs(200);
    keyboard.tap(kEscape);
    waitMs(1500);
    EXPECT_EQ(inferenceRequests(), 0);
    EXPECT_TRUE(field.text().isEmpty()) << field.text().toStdString();
}

TEST_F(BackToBackTest, AHeldShiftIsTheReasonGivenAndNothingIsPastedAfterItsRelease)
{
    TextField field;
    FakeKeyboard keyboard;
    ASSERT_NO_FATAL_FAILURE(dictateWithShiftHeld(field, keyboard));
    ASSERT_TRUE(
        waitForLog(QStringLiteral("insert: a modifier key is still held — left transcript on clipboard"), 10000))
        << logText().toStdString();
    keyboard.release(kLeftShift);
    waitMs(800);
    EXPECT_TRUE(field.text().isEmpty()) << field.text().toStdString();
    EXPECT_FALSE(logText().contains(QStringLiteral("no focused text element")));
}

// While a held key keeps the chord back, another program copies: its copy
// is never pasted.
TEST_F(BackToBackTest, AForeignCopyDuringTheModifierWaitIsNeverPasted)
{
    TextField field;
    FakeKeyboard keyboard;
    ASSERT_NO_FATAL_FAILURE(dictateWithShiftHeld(field, keyboard));
    // The text is on the clipboard: the chord waits for the Shift now. (The
    // transcript's log line comes before the clean-up and the earlier
    // clipboard's copy, and a copy taken then is the user's own clipboard.)
    ASSERT_TRUE(waitForLog(QStringLiteral(" chars in "), 10000));
    x11::X11Clipboard clipboard;
    ASSERT_TRUE(waitUntil([&] { return clipboardText(clipboard) == kFirst; }, 5000));
    SelectionOwner other;
    ASSERT_TRUE(other.own({{"UTF8_STRING", "another program's copy"}}));
    keyboard.release(kLeftShift);
    ASSERT_TRUE(waitForLog(
        QStringLiteral("insert: another program took the clipboard before the paste — nothing pasted"), 5000))
        << logText().toStdString();
    waitMs(500);
    EXPECT_TRUE(field.text().isEmpty()) << field.text().toStdString();
    EXPECT_TRUE(field.shortcuts().isEmpty()) << "no chord went out";
}

// A window frozen for 12 s across the paste reads late: it gets the
// transcript, never the earlier clipboard; that comes back after its read.
TEST_F(BackToBackTest, AFrozenTargetGetsTheTranscriptNeverTheEarlierClipboard)
{
    answer(kFirst, 0);
    launch();
    PasteTarget frozen;
    ASSERT_TRUE(frozen.open(12000));
    x11::X11Clipboard clipboard;
    clipboard.setText(QStringLiteral("a password"));
    FakeKeyboard keyboard;
    dictate(keyboard);
    ASSERT_TRUE(waitForLog(QStringLiteral("insert: the target has not read the text in time"), 20000))
        << logText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !frozen.pasted().isEmpty(); }, 10000));
    EXPECT_EQ(frozen.pasted(), QStringList{kFirst});
    ASSERT_TRUE(
        waitForLog(QStringLiteral("insert: the target read the text late — the earlier clipboard goes back"), 3000));
    EXPECT_TRUE(waitUntil([&] { return clipboardText(clipboard) == QStringLiteral("a password"); }, 3000));
}

}  // namespace
}  // namespace sayvane::test
