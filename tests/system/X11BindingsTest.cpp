// Bindings other than a modifier alone on the real X server: combinations,
// plain keys and mouse buttons are grabbed on the root window, so the
// focused window never sees them, whatever the lock keys say; a grab
// another client holds is told.
#include "system/HotkeyMonitor.h"

#include "core/ManualClock.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"
#include "support/x11/X11TestKit.h"
#include "system/x11/X11KeyEventSource.h"

#include <gtest/gtest.h>

using namespace sayvane;
using test::FakeKeyboard;

namespace {

KeyBinding binding(const char* text) { return KeyBinding::parse(QString::fromLatin1(text)).value(); }

class X11BindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isOpen()) << "needs the X display of scripts/test-session.sh";
        monitor = makeMonitor(Clock::system());
    }
    void TearDown() override
    {
        monitor.reset();
        for (int code : {FakeKeyboard::kLeftCtrl, FakeKeyboard::kRightCtrl, FakeKeyboard::kSpace, FakeKeyboard::kF13,
                         FakeKeyboard::kLeftShift}) {
            if (keyboard.isDown(code))
                keyboard.release(code);
        }
        keyboard.setLocks(false, false);
    }

    std::unique_ptr<HotkeyMonitor> makeMonitor(Clock& clock)
    {
        auto made = std::make_unique<HotkeyMonitor>(
            clock, [&clock] { return std::make_unique<x11::X11KeyEventSource>(clock); });
        HotkeyMonitor* heard = made.get();
        QObject::connect(heard, &HotkeyMonitor::pressed, [this, heard] {
            events.append(heard->pressMode() == ActivationMode::toggle ? "press:toggle" : "press");
        });
        QObject::connect(heard, &HotkeyMonitor::released, [this] { events.append("release"); });
        QObject::connect(heard, &HotkeyMonitor::interrupted, [this] { events.append("interrupted"); });
        return made;
    }

    // Waits until `count` reports have arrived, then a little longer for
    // any that should not come.
    QStringList reports(int count)
    {
        test::waitUntil([&] { return events.size() >= count; }, 3000);
        test::waitUntil([] { return false; }, 100);
        return events;
    }

    FakeKeyboard keyboard;
    std::unique_ptr<HotkeyMonitor> monitor;
    QStringList events;
};

TEST_F(X11BindingsTest, ALeftModifierAloneIsHeldAndStillReachesTheWindow)
{
    test::TextField field;
    ASSERT_TRUE(field.open());
    monitor->setBindings({binding("LeftCtrl:hold")});
    ASSERT_TRUE(monitor->start());
    keyboard.tap(FakeKeyboard::kRightCtrl);
    keyboard.press(FakeKeyboard::kLeftCtrl);
    keyboard.release(FakeKeyboard::kLeftCtrl);
    EXPECT_EQ(reports(2), QStringList({"press", "release"}));
    ASSERT_TRUE(test::waitUntil([&] { return field.keyEvents(FakeKeyboard::kLeftCtrl).contains("up"); }));
    EXPECT_TRUE(monitor->takenBindings().isEmpty());
}

struct LockCase {
    const char* name;
    bool capsLock;
    bool numLock;
};

class X11CombinationLocks : public X11BindingsTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(X11CombinationLocks, CtrlSpaceHeldIsOneDictationAndNeverReachesTheWindow)
{
    const LockCase c = GetParam();
    int delay = 0, interval = 0;
    keyboard.repeatRate(&delay, &interval);
    ManualClock clock;
    monitor = makeMonitor(clock);
    test::TextField field;
    ASSERT_TRUE(field.open());
    keyboard.setLocks(c.capsLock, c.numLock);
    monitor->setBindings({binding("Ctrl+Space:hold")});
    ASSERT_TRUE(monitor->start());

    keyboard.tap(FakeKeyboard::kSpace);  // Space alone is no binding
    keyboard.press(FakeKeyboard::kLeftCtrl);
    keyboard.press(FakeKeyboard::kSpace);
    EXPECT_EQ(reports(1), QStringList({"press"}));
    // Held past the keyboard's repeat delay: repeats start no second dictation.
    clock.advance(std::chrono::milliseconds(delay + 5 * interval));
    keyboard.release(FakeKeyboard::kSpace);
    keyboard.release(FakeKeyboard::kLeftCtrl);
    EXPECT_EQ(reports(2), QStringList({"press", "release"}));

    // The window had the lone Space and the Ctrl, never the Space under Ctrl.
    ASSERT_TRUE(test::waitUntil([&] { return field.keyEvents(FakeKeyboard::kLeftCtrl).contains("up"); }));
    EXPECT_EQ(field.keyEvents(FakeKeyboard::kSpace), QStringList({"down", "up"}));
    EXPECT_TRUE(field.shortcuts().isEmpty()) << field.shortcuts().join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachLockState, X11CombinationLocks,
                         ::testing::Values(LockCase{"none", false, false}, LockCase{"capsLock", true, false},
                                           LockCase{"numLock", false, true}, LockCase{"both", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11BindingsTest, F13TogglesOncePerPressAndIsKeptFromTheWindow)
{
    ManualClock clock;
    monitor = makeMonitor(clock);
    test::TextField field;
    ASSERT_TRUE(field.open());
    monitor->setBindings({binding("RightAlt:hold"), binding("F13:toggle")});
    ASSERT_TRUE(monitor->start());

    keyboard.tap(FakeKeyboard::kF13);
    EXPECT_EQ(reports(2), QStringList({"press:toggle", "release"}));
    // Held past the repeat delay: still one press.
    int delay = 0, interval = 0;
    keyboard.repeatRate(&delay, &interval);
    keyboard.press(FakeKeyboard::kF13);
    clock.advance(std::chrono::milliseconds(delay + 5 * interval));
    keyboard.release(FakeKeyboard::kF13);
    keyboard.tap(FakeKeyboard::kRightAlt);  // the other binding, held
    EXPECT_EQ(reports(6), QStringList({"press:toggle", "release", "press:toggle", "release", "press", "release"}));
    ASSERT_TRUE(test::waitUntil([&] { return field.keyEvents(FakeKeyboard::kRightAlt).contains("up"); }));
    EXPECT_TRUE(field.keyEvents(FakeKeyboard::kF13).isEmpty());
}

TEST_F(X11BindingsTest, ASideButtonHoldIsGrabbedAndOtherButtonsStillReachTheWindow)
{
    test::TextField field;
    ASSERT_TRUE(field.open());
    monitor->setBindings({binding("Button8:hold")});
    ASSERT_TRUE(monitor->start());
    keyboard.pointAt(field.window());

    keyboard.pressButton(8);
    EXPECT_EQ(reports(1), QStringList({"press"}));
    keyboard.releaseButton(8);
    EXPECT_EQ(reports(2), QStringList({"press", "release"}));
    keyboard.pressButton(9);
    keyboard.releaseButton(9);
    ASSERT_TRUE(test::waitUntil([&] { return field.buttonEvents(9).contains("up"); }));
    EXPECT_TRUE(field.buttonEvents(8).isEmpty());
    EXPECT_EQ(reports(2).size(), 2) << "an unbound button is nothing to the listener";
}

TEST_F(X11BindingsTest, ACombinationAnotherClientHoldsIsReportedAndTheOthersStillWork)
{
    ASSERT_TRUE(keyboard.grabKey(FakeKeyboard::kSpace, FakeKeyboard::kControlMask));
    QList<KeyBinding> told;
    QObject::connect(monitor.get(), &HotkeyMonitor::bindingsTaken,
                     [&](const QList<KeyBinding>& taken) { told = taken; });
    monitor->setBindings({binding("Ctrl+Space:toggle"), binding("F13:hold")});
    ASSERT_TRUE(monitor->start());
    EXPECT_EQ(told, QList<KeyBinding>{binding("Ctrl+Space:toggle")});
    EXPECT_EQ(monitor->takenBindings(), told);
    EXPECT_EQ(told.value(0).title(), QStringLiteral("Ctrl+Space"));

    keyboard.tap(FakeKeyboard::kF13);
    EXPECT_EQ(reports(2), QStringList({"press", "release"}));

    // Freed by the other program: the next start takes it.
    keyboard.ungrabKey(FakeKeyboard::kSpace, FakeKeyboard::kControlMask);
    monitor->stop();
    ASSERT_TRUE(monitor->start());
    EXPECT_TRUE(monitor->takenBindings().isEmpty());
}

TEST_F(X11BindingsTest, ChangedBindingsAreGrabbedAndTheOldOnesLetGo)
{
    test::TextField field;
    ASSERT_TRUE(field.open());
    monitor->setBindings({binding("F13:hold")});
    ASSERT_TRUE(monitor->start());
    monitor->setBindings({binding("Ctrl+Space:hold")});
    keyboard.tap(FakeKeyboard::kF13);
    ASSERT_TRUE(test::waitUntil([&] { return field.keyEvents(FakeKeyboard::kF13).contains("up"); }));
    EXPECT_TRUE(reports(0).isEmpty());
}

}  // namespace
