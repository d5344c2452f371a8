// HotkeyMonitor on the real X server: key events injected through XTest by
// key code, a real focused client window, private servers for failures.
#include "platform/PlatformLoader.h"
#include "system/HotkeyMonitor.h"

#include "core/ManualClock.h"
#include "support/LogLines.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"
#include "support/x11/X11TestKit.h"
#include "system/x11/X11KeyEventSource.h"

#include <gtest/gtest.h>

using namespace sayvane;
using test::FakeKeyboard;

namespace {

// The X11 source with a control of the test's: drop() makes it lose its
// event selection as a server reset would (no events, not healthy) until the
// watchdog asks it to re-enable, which the real source then does.
class DroppableKeySource final : public KeyEventSource {
public:
    explicit DroppableKeySource(std::unique_ptr<KeyEventSource> real) : m_real(std::move(real))
    {
        m_real->setHandler([this](const Event& event) {
            if (!m_dropped)
                deliver(event);
        });
        m_real->setActivationHandler([this](Activation activation) {
            if (!m_dropped)
                deliver(activation);
        });
    }

    void drop() { m_dropped = true; }

    BackendInfo backendInfo() const override { return m_real->backendInfo(); }
    bool open() override { return m_real->open(); }
    void close() override { m_real->close(); }
    bool isOpen() const override { return m_real->isOpen(); }
    bool isHealthy() override { return !m_dropped && m_real->isHealthy(); }
    bool reenable() override
    {
        if (!m_real->reenable())
            return false;
        m_dropped = false;
        return isHealthy();
    }

private:
    std::unique_ptr<KeyEventSource> m_real;
    bool m_dropped = false;
};

class X11HotkeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isOpen()) << "needs the X display of scripts/test-session.sh";
        monitor = makeMonitor(Clock::system());
    }
    void TearDown() override
    {
        monitor.reset();
        for (int code :
             {FakeKeyboard::kRightAlt, FakeKeyboard::kLeftAlt, FakeKeyboard::kRightCtrl, FakeKeyboard::kLeftCtrl,
              FakeKeyboard::kRightSuper, FakeKeyboard::kLeftSuper, FakeKeyboard::kEscape}) {
            if (keyboard.isDown(code))
                keyboard.release(code);
        }
    }

    std::unique_ptr<HotkeyMonitor> makeMonitor(Clock& clock, QByteArray display = {})
    {
        auto made = std::make_unique<HotkeyMonitor>(
            clock, [&clock, display] { return std::make_unique<x11::X11KeyEventSource>(clock, display); });
        hear(*made);
        return made;
    }

    void hear(HotkeyMonitor& made)
    {
        QObject::connect(&made, &HotkeyMonitor::pressed, [this] { events.append("press"); });
        QObject::connect(&made, &HotkeyMonitor::released, [this] { events.append("release"); });
        QObject::connect(&made, &HotkeyMonitor::escapePressed, [this] { events.append("escape"); });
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

struct SideCase {
    HotkeyChoice choice;
    int right;
    int left;
};

class X11HotkeySides : public X11HotkeyTest, public ::testing::WithParamInterface<SideCase> {};

TEST_P(X11HotkeySides, RightKeyReportsOncePerChangeOtherKeysNothingAndAllReachTheWindow)
{
    const SideCase c = GetParam();
    test::TextField field;
    ASSERT_TRUE(field.open());
    monitor->setBindings({KeyBinding::fromChoice(c.choice, ActivationMode::hold)});
    ASSERT_TRUE(monitor->start());

    keyboard.tap(c.left);
    keyboard.tap(FakeKeyboard::kA);
    keyboard.tap(FakeKeyboard::kEscape);
    keyboard.press(c.right);
    keyboard.press(c.right);  // pressed again without a release
    keyboard.release(c.right);
    EXPECT_EQ(reports(2), QStringList({"press", "release"}));

    // Nothing was grabbed or swallowed: the focused window saw every key.
    EXPECT_TRUE(field.waitForText("a"));
    ASSERT_TRUE(test::waitUntil([&] { return field.keyEvents(c.right).contains("up"); }));
    EXPECT_EQ(field.keyEvents(c.right).first(), "down");
    EXPECT_EQ(field.keyEvents(c.left), QStringList({"down", "up"}));
    EXPECT_EQ(field.keyEvents(FakeKeyboard::kEscape), QStringList({"down", "up"}));
}

INSTANTIATE_TEST_SUITE_P(
    EachModifier, X11HotkeySides,
    ::testing::Values(SideCase{HotkeyChoice::rightAlt, FakeKeyboard::kRightAlt, FakeKeyboard::kLeftAlt},
                      SideCase{HotkeyChoice::rightSuper, FakeKeyboard::kRightSuper, FakeKeyboard::kLeftSuper},
                      SideCase{HotkeyChoice::rightCtrl, FakeKeyboard::kRightCtrl, FakeKeyboard::kLeftCtrl}),
    [](const auto& info) { return rawValue(info.param.choice).toStdString(); });

TEST_F(X11HotkeyTest, RightAltOnAnAltGrLayout)
{
    ASSERT_EQ(test::runProgram("setxkbmap", {"-option", "lv3:ralt_switch"}), 0);
    struct Restore {
        ~Restore() { test::runProgram("setxkbmap", {"-layout", "us", "-option", ""}); }
    } restore;
    ASSERT_TRUE(monitor->start());
    keyboard.tap(FakeKeyboard::kRightAlt);
    keyboard.tap(FakeKeyboard::kLeftAlt);
    EXPECT_EQ(reports(2), QStringList({"press", "release"}));
}

TEST_F(X11HotkeyTest, TheKeySourceTellsWhenRightAltIsAltGrInTheLayout)
{
    struct Restore {
        ~Restore() { test::runProgram("setxkbmap", {"-layout", "us", "-option", ""}); }
    } restore;
    x11::X11KeyEventSource closed(Clock::system());
    const int rightAlt = HotkeyMonitor::evdevCode(HotkeyChoice::rightAlt);
    const int rightCtrl = HotkeyMonitor::evdevCode(HotkeyChoice::rightCtrl);
    EXPECT_FALSE(closed.isAltGr(rightAlt)) << "US layout: right Alt is Alt";
    ASSERT_EQ(test::runProgram("setxkbmap", {"de"}), 0);
    EXPECT_TRUE(closed.isAltGr(rightAlt));
    EXPECT_FALSE(closed.isAltGr(rightCtrl));
    ASSERT_TRUE(closed.open());
    EXPECT_TRUE(closed.isAltGr(rightAlt)) << "and the same when open";
}

TEST_F(X11HotkeyTest, EscapeOnlyWhileEnabledOncePerPress)
{
    test::TextField field;
    ASSERT_TRUE(field.open());
    ASSERT_TRUE(monitor->start());
    keyboard.tap(FakeKeyboard::kEscape);
    keyboard.tap(FakeKeyboard::kRightAlt);
    EXPECT_EQ(reports(2), QStringList({"press", "release"}));
    events.clear();

    monitor->escapeEnabled = true;
    keyboard.tap(FakeKeyboard::kEscape);
    keyboard.press(FakeKeyboard::kEscape);
    keyboard.press(FakeKeyboard::kEscape);  // a repeat sent by the keyboard
    keyboard.release(FakeKeyboard::kEscape);
    EXPECT_EQ(reports(3), QStringList({"escape", "escape", "escape"}));
    ASSERT_TRUE(test::waitUntil([&] { return field.keyEvents(FakeKeyboard::kEscape).size() >= 6; }));
}

TEST_F(X11HotkeyTest, EscapeHeldDownRepeatsAtTheKeyboardsRate)
{
    // The server's own auto-repeat sends no raw events; the listener repeats
    // a held Escape itself at the keyboard's delay and interval.
    int delay = 0, interval = 0;
    keyboard.repeatRate(&delay, &interval);
    ASSERT_GT(delay, 0);
    ASSERT_GT(interval, 0);
    ManualClock clock;
    monitor = makeMonitor(clock);
    monitor->escapeEnabled = true;
    ASSERT_TRUE(monitor->start());

    keyboard.press(FakeKeyboard::kEscape);
    EXPECT_EQ(reports(1).size(), 1);
    clock.advance(std::chrono::milliseconds(delay - 1));
    EXPECT_EQ(reports(1).size(), 1);
    clock.advance(std::chrono::milliseconds(1 + 2 * interval));
    EXPECT_EQ(reports(4).size(), 4);
    keyboard.release(FakeKeyboard::kEscape);
    keyboard.tap(FakeKeyboard::kRightAlt);  // sequenced after the release
    EXPECT_EQ(reports(6).size(), 6);
    clock.advance(std::chrono::milliseconds(delay + 10 * interval));
    EXPECT_EQ(reports(6), QStringList({"escape", "escape", "escape", "escape", "press", "release"}));
}

TEST_F(X11HotkeyTest, StartFailsWithoutAReachableDisplayAndLeavesNoWatchdog)
{
    ManualClock clock;
    auto dead = makeMonitor(clock, ":987");
    EXPECT_FALSE(dead->start());
    EXPECT_FALSE(dead->isListening());
    EXPECT_FALSE(dead->hasWatchdog());
    EXPECT_EQ(clock.activeTimerCount(), 0);

    // The platform's key source, with DISPLAY pointing nowhere.
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":987");
    HotkeyMonitor byDefault(clock, PlatformLoader::load(Session::detect(), clock, QString()).makeKeySource);
    const bool started = byDefault.start();
    qputenv("DISPLAY", saved);
    EXPECT_FALSE(started);
    EXPECT_FALSE(byDefault.hasWatchdog());
}

TEST_F(X11HotkeyTest, WatchdogPutsBackADroppedSelection)
{
    ManualClock clock;
    DroppableKeySource* source = nullptr;
    monitor = std::make_unique<HotkeyMonitor>(clock, [&] {
        auto made = std::make_unique<DroppableKeySource>(std::make_unique<x11::X11KeyEventSource>(clock));
        source = made.get();
        return made;
    });
    hear(*monitor);
    ASSERT_TRUE(monitor->start());
    source->drop();
    keyboard.tap(FakeKeyboard::kRightAlt);
    EXPECT_TRUE(reports(0).isEmpty());

    clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(test::logMessages(), QStringList{"hotkey: event tap was disabled — re-enabled"});
    keyboard.tap(FakeKeyboard::kRightAlt);
    EXPECT_EQ(reports(2), QStringList({"press", "release"}));

    clock.advance(std::chrono::seconds(30));  // healthy now: no further line
    EXPECT_EQ(test::logMessages().size(), 1);
}

TEST_F(X11HotkeyTest, WatchdogRecreatesTheListenerWhenTheServerIsGone)
{
    test::PrivateXServer server;
    ASSERT_TRUE(server.start());
    ManualClock clock;
    monitor = makeMonitor(clock, server.name());
    ASSERT_TRUE(monitor->start());
    {
        FakeKeyboard privateKeyboard(server.name());
        privateKeyboard.tap(FakeKeyboard::kRightAlt);
        EXPECT_EQ(reports(2), QStringList({"press", "release"}));
    }

    server.kill();
    test::waitUntil([] { return false; }, 200);  // the listener notices the hang-up
    clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(test::logMessages(), QStringList{"hotkey: event tap dead — recreating"});
    // No server to reconnect to: stopped, without a watchdog, until started again.
    EXPECT_FALSE(monitor->isListening());
    EXPECT_FALSE(monitor->hasWatchdog());
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

// X key codes stop at 255, eight above the evdev code: Fn (evdev 464) can
// never arrive, so it is not offered; the three modifier keys can.
TEST(X11KeyEventSource, SeesOnlyKeysWithAnXKeyCode)
{
    ManualClock clock;
    const x11::X11KeyEventSource source(clock);
    EXPECT_FALSE(source.canSee(HotkeyMonitor::evdevCode(HotkeyChoice::fn)));
    for (HotkeyChoice key : {HotkeyChoice::rightAlt, HotkeyChoice::rightSuper, HotkeyChoice::rightCtrl})
        EXPECT_TRUE(source.canSee(HotkeyMonitor::evdevCode(key))) << rawValue(key).toStdString();
    EXPECT_TRUE(source.canSee(247));
    EXPECT_FALSE(source.canSee(248));
}

}  // namespace

namespace {

// XTest's keys are told apart by their source device: what our paste chord
// sends comes from the XTEST keyboard.
TEST_F(X11HotkeyTest, KeysSentThroughXTestComeFromTheSyntheticDevice)
{
    x11::X11KeyEventSource source(Clock::system());
    QList<KeyEventSource::Event> seen;
    source.setHandler([&](const KeyEventSource::Event& event) { seen << event; });
    ASSERT_TRUE(source.open());
    keyboard.tap(FakeKeyboard::kA);
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() >= 2; }, 3000));
    for (const KeyEventSource::Event& event : seen) {
        EXPECT_EQ(event.evdevCode, FakeKeyboard::kA - 8);
        EXPECT_EQ(event.origin, KeyEventSource::Origin::synthetic);
    }
}

}  // namespace
