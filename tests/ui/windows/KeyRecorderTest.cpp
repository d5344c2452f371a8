// "Press the key you want…": sequences of keys and buttons, what is shown
// while they are down and what is made of them once all are let go.
#include "ui/settings/KeyRecorder.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace sayvane;

namespace {

constexpr int kLeftCtrl = 29, kRightCtrl = 97, kLeftAlt = 56, kRightAlt = 100, kLeftShift = 42, kLeftSuper = 125,
              kSpace = 57, kA = 30, kD = 32, kF13 = 183, kPause = 119, kCapsLock = 58, kEscape = 1, kDigit1 = 2,
              kButtonLeft = 0x110, kButtonMiddle = 0x112, kButtonSide = 0x113;

using Verdict = KeyRecorder::Verdict;

// +code presses, -code releases.
struct SequenceCase {
    const char* name;
    QList<int> steps;
    Verdict verdict;
    const char* binding;  // the text form made, for accepted and warned
};

TEST(KeyRecorder, SequencesAreAcceptedWarnedOrRefused)
{
    const SequenceCase cases[] = {
        {"right Alt alone", {kRightAlt, -kRightAlt}, Verdict::accepted, "RightAlt:hold"},
        {"left Ctrl alone", {kLeftCtrl, -kLeftCtrl}, Verdict::accepted, "LeftCtrl:hold"},
        {"Ctrl+Space", {kLeftCtrl, kSpace, -kSpace, -kLeftCtrl}, Verdict::accepted, "Ctrl+Space:hold"},
        {"right Ctrl counts as Ctrl",
         {kRightCtrl, kSpace, -kLeftCtrl, -kRightCtrl, -kSpace},
         Verdict::accepted,
         "Ctrl+Space:hold"},
        {"Ctrl+Alt+Space",
         {kLeftCtrl, kLeftAlt, kSpace, -kSpace, -kLeftAlt, -kLeftCtrl},
         Verdict::accepted,
         "Ctrl+Alt+Space:hold"},
        {"Super+D", {kLeftSuper, kD, -kD, -kLeftSuper}, Verdict::accepted, "Super+D:hold"},
        {"F13", {kF13, kF13, -kF13}, Verdict::accepted, "F13:hold"},
        {"Pause", {kPause, -kPause}, Verdict::accepted, "Pause:hold"},
        {"the middle button", {kButtonMiddle, -kButtonMiddle}, Verdict::accepted, "MiddleButton:hold"},
        {"a side button", {kButtonSide, -kButtonSide}, Verdict::accepted, "Button8:hold"},
        {"what follows the key is not part of it", {kF13, kA, -kA, -kF13}, Verdict::accepted, "F13:hold"},
        {"a letter alone types text", {kA, -kA}, Verdict::warned, "A:hold"},
        {"Shift+1 types text", {kLeftShift, kDigit1, -kDigit1, -kLeftShift}, Verdict::warned, "Shift+1:hold"},
        {"Space alone types text", {kSpace, -kSpace}, Verdict::warned, "Space:hold"},
        {"two modifiers without a key", {kLeftCtrl, kLeftAlt, -kLeftAlt, -kLeftCtrl}, Verdict::refused, nullptr},
        {"the left button", {kButtonLeft, -kButtonLeft}, Verdict::refused, nullptr},
        {"CapsLock", {kCapsLock, -kCapsLock}, Verdict::refused, nullptr},
        {"Escape cancels", {kLeftCtrl, kEscape}, Verdict::cancelled, nullptr},
        {"still held", {kLeftCtrl, kSpace, -kSpace}, Verdict::recording, nullptr},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyRecorder recorder;
        recorder.start();
        for (int step : c.steps)
            if (step > 0)
                recorder.press(step);
            else
                recorder.release(-step);
        EXPECT_EQ(recorder.verdict(), c.verdict);
        if (c.binding) {
            ASSERT_TRUE(recorder.binding());
            EXPECT_EQ(recorder.binding()->text(), QString::fromLatin1(c.binding));
        } else if (c.verdict != Verdict::recording) {
            EXPECT_FALSE(recorder.binding());
        }
        if (c.verdict == Verdict::warned || c.verdict == Verdict::refused) {
            EXPECT_FALSE(recorder.reason().isEmpty());
        }
    }
}

TEST(KeyRecorder, ShowsTheKeysAsTheyGoDown)
{
    KeyRecorder recorder;
    recorder.mode = ActivationMode::toggle;
    recorder.start();
    EXPECT_EQ(recorder.shown(), QStringLiteral("…"));
    recorder.press(kLeftCtrl);
    EXPECT_EQ(recorder.shown(), QStringLiteral("Ctrl+…"));
    recorder.press(kLeftAlt);
    EXPECT_EQ(recorder.shown(), QStringLiteral("Ctrl+Alt+…"));
    recorder.press(kSpace);
    EXPECT_EQ(recorder.shown(), QStringLiteral("Ctrl+Alt+Space"));
    recorder.release(kSpace);
    recorder.release(kLeftAlt);
    recorder.release(kLeftCtrl);
    EXPECT_EQ(recorder.verdict(), Verdict::accepted);
    EXPECT_EQ(recorder.binding()->text(), QStringLiteral("Ctrl+Alt+Space:toggle"));

    recorder.start();
    recorder.press(kLeftCtrl);
    recorder.release(kLeftCtrl);
    EXPECT_EQ(recorder.shown(), QStringLiteral("Left Ctrl"));
}

TEST(KeyRecorder, AKeyAnotherProgramHoldsIsWarnedAbout)
{
    KeyRecorder recorder;
    QList<QString> asked;
    recorder.isTaken = [&](const KeyBinding& binding) {
        asked << binding.keysText();
        return binding.keysText() == QStringLiteral("Ctrl+Space");
    };
    recorder.start();
    recorder.press(kLeftCtrl);
    recorder.press(kSpace);
    recorder.release(kSpace);
    recorder.release(kLeftCtrl);
    EXPECT_EQ(recorder.verdict(), Verdict::warned);
    EXPECT_EQ(recorder.reason(), QStringLiteral("Ctrl+Space is already taken by another program"));

    recorder.start();
    recorder.press(kF13);
    recorder.release(kF13);
    EXPECT_EQ(recorder.verdict(), Verdict::accepted);
    EXPECT_EQ(asked, QList<QString>({"Ctrl+Space", "F13"}));
}

}  // namespace
