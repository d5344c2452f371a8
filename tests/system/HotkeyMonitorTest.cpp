// HotkeyMonitor's event rules and watchdog, driven through the recording key
// source and a manual clock.
#include "system/HotkeyMonitor.h"

#include "core/ManualClock.h"
#include "support/LogLines.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"
#include "support/doubles/RecordingKeyEventSource.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace sayvane;

namespace {

constexpr int kLeftAlt = 56, kLeftMeta = 125, kLeftCtrl = 29, kKeyA = 30, kEsc = 1;

class HotkeyMonitorTest : public ::testing::Test {
protected:
    HotkeyMonitorTest()
        : monitor(clock, [this] {
              auto source = std::make_unique<RecordingKeyEventSource>();
              source->opens = sourcesOpen;
              ++sourcesMade;
              lastSource = source.get();
              return source;
          })
    {
        hear(&HotkeyMonitor::pressed, "press");
        hear(&HotkeyMonitor::released, "release");
        hear(&HotkeyMonitor::escapePressed, "escape");
    }

    // Notes `name` in `events` whenever `report` is emitted.
    void hear(void (HotkeyMonitor::*report)(), const QString& name)
    {
        QObject::connect(&monitor, report, [this, name] { events.append(name); });
    }
    // The running listener's source (null when stopped).
    RecordingKeyEventSource* source() { return monitor.isListening() ? lastSource : nullptr; }
    void feed(int code, bool pressed, bool repeat = false) { source()->feed(code, pressed, repeat); }
    QStringList drained()
    {
        QCoreApplication::processEvents();
        QStringList result = events;
        events.clear();
        return result;
    }

    ManualClock clock;
    bool sourcesOpen = true;
    int sourcesMade = 0;
    RecordingKeyEventSource* lastSource = nullptr;
    HotkeyMonitor monitor;
    QStringList events;
};

struct KeyCase {
    HotkeyChoice choice;
    int code;
    int otherSide;
};

class HotkeyKeyTable : public HotkeyMonitorTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(HotkeyKeyTable, OnlyTheChosenKeyReportsOnePressAndOneRelease)
{
    const KeyCase c = GetParam();
    monitor.setBindings({KeyBinding::fromChoice(c.choice, ActivationMode::hold)});
    ASSERT_TRUE(monitor.start());
    EXPECT_EQ(HotkeyMonitor::evdevCode(c.choice), c.code);

    for (int other : {c.otherSide, kKeyA, kLeftAlt, kLeftCtrl}) {
        feed(other, true);
        feed(other, false);
    }
    EXPECT_TRUE(drained().isEmpty());

    feed(c.code, true);
    feed(c.code, true, true);  // a second press without release
    EXPECT_TRUE(events.isEmpty()) << "callbacks run from the event loop, not the handler";
    EXPECT_EQ(drained(), QStringList{"press"});
    EXPECT_TRUE(monitor.keyIsDown());
    feed(c.code, false);
    feed(c.code, false);
    EXPECT_EQ(drained(), QStringList{"release"});
}

INSTANTIATE_TEST_SUITE_P(EveryChoice, HotkeyKeyTable,
                         ::testing::Values(KeyCase{HotkeyChoice::rightAlt, 100, kLeftAlt},
                                           KeyCase{HotkeyChoice::rightSuper, 126, kLeftMeta},
                                           KeyCase{HotkeyChoice::rightCtrl, 97, kLeftCtrl},
                                           KeyCase{HotkeyChoice::fn, 464, kLeftCtrl}),
                         [](const auto& info) { return rawValue(info.param.choice).toStdString(); });

TEST_F(HotkeyMonitorTest, EscapeReportsEveryPressOnlyWhileEnabled)
{
    ASSERT_TRUE(monitor.start());
    feed(kEsc, true);
    feed(kEsc, false);
    EXPECT_TRUE(drained().isEmpty());

    monitor.escapeEnabled = true;
    feed(kEsc, true);
    feed(kEsc, true, true);
    feed(kEsc, true, true);
    feed(kEsc, false);
    EXPECT_EQ(drained(), QStringList({"escape", "escape", "escape"}));
    // Escape never counts as the hotkey, and the hotkey never as Escape.
    feed(100, true);
    EXPECT_EQ(drained(), QStringList{"press"});
}

TEST_F(HotkeyMonitorTest, NamedActivationsFollowTheSameRulesAsTheKey)
{
    using Activation = KeyEventSource::Activation;
    hear(&HotkeyMonitor::toggled, "toggle");
    ASSERT_TRUE(monitor.start());
    source()->activate(Activation::cancel);  // Escape is not enabled yet
    source()->activate(Activation::press);
    source()->activate(Activation::press);
    EXPECT_EQ(drained(), QStringList{"press"});
    EXPECT_TRUE(monitor.keyIsDown());
    // A key event and an activation of the same key are one key.
    feed(100, true);
    monitor.escapeEnabled = true;
    source()->activate(Activation::cancel);
    source()->activate(Activation::release);
    feed(100, false);
    source()->activate(Activation::toggle);
    EXPECT_EQ(drained(), QStringList({"escape", "release", "toggle"}));
}

TEST_F(HotkeyMonitorTest, AnotherKeyEarlyInAHoldMarksItInterruptedOnce)
{
    using namespace std::chrono_literals;
    hear(&HotkeyMonitor::interrupted, "interrupted");
    monitor.escapeEnabled = true;
    ASSERT_TRUE(monitor.start());
    feed(kKeyA, true);  // held before the hold began: its repeat and release do not count

    struct Case {
        const char* name;
        std::chrono::milliseconds after;
        std::function<void()> other;
        QStringList expected;
    };
    const Case cases[] = {
        {"AltGr+Q",
         200ms,
         [&] {
             feed(16, true);
             feed(16, false);
             feed(17, true);
         },
         {"press", "interrupted", "release"}},
        {"Alt+Tab at the end of the first second", 999ms, [&] { feed(15, true); }, {"press", "interrupted", "release"}},
        {"a key after the first second", 1000ms, [&] { feed(15, true); }, {"press", "release"}},
        {"an earlier key repeating or let go",
         100ms,
         [&] {
             feed(kKeyA, true, true);
             feed(kKeyA, false);
         },
         {"press", "release"}},
        {"Escape", 100ms, [&] { feed(kEsc, true); }, {"press", "escape", "release"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed(100, true);
        clock.advance(c.after);
        c.other();
        feed(100, false);
        EXPECT_EQ(drained(), c.expected);
    }
}

// Our paste chord during a hold is not another key pressed early, nor
// Escape; a real keyboard's key during it is the user's.
TEST_F(HotkeyMonitorTest, TheKeysOfOurOwnChordAreNotTheUsers)
{
    using namespace std::chrono_literals;
    using Origin = KeyEventSource::Origin;
    constexpr int kV = 47;
    hear(&HotkeyMonitor::interrupted, "interrupted");
    monitor.escapeEnabled = true;
    ASSERT_TRUE(monitor.start());
    auto chord = [&](Origin origin) {
        for (int code : {kLeftCtrl, kV})
            source()->feed(code, true, false, origin);
        for (int code : {kV, kLeftCtrl})
            source()->feed(code, false, false, origin);
    };
    struct Case {
        const char* name;
        std::function<void()> during;
        QStringList expected;
    };
    const Case cases[] = {
        {"our chord from the synthetic device", [&] { chord(Origin::synthetic); }, {"press", "release"}},
        {"our chord where the source cannot tell", [&] { chord(Origin::unknown); }, {"press", "release"}},
        {"the same keys from a real keyboard", [&] { chord(Origin::keyboard); }, {"press", "interrupted", "release"}},
        {"Escape pressed by the user during our chord",
         [&] {
             source()->feed(kLeftCtrl, true, false, Origin::synthetic);
             source()->feed(kEsc, true, false, Origin::synthetic);
             source()->feed(kLeftCtrl, false, false, Origin::synthetic);
         },
         {"press", "escape", "release"}},
        {"the same keys once more after ours",
         [&] {
             chord(Origin::synthetic);
             chord(Origin::synthetic);
         },
         {"press", "interrupted", "release"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed(100, true);
        monitor.expectOwnKeys({kLeftCtrl, kV});
        c.during();
        feed(100, false);
        EXPECT_EQ(drained(), c.expected);
        clock.advance(OwnKeyFilter::kChordWindow + 1ms);  // nothing left expected
    }
}

TEST_F(HotkeyMonitorTest, TriggerActivationsNeedNoListenerAndAShortcutsRepeatsToggleOnce)
{
    using Activation = KeyEventSource::Activation;
    hear(&HotkeyMonitor::toggled, "toggle");
    ASSERT_FALSE(monitor.isListening());
    monitor.activate(Activation::press);
    monitor.activate(Activation::release);
    EXPECT_EQ(drained(), QStringList({"press", "release"}));

    // A desktop shortcut held down fires again after the repeat delay and
    // then at the repeat rate; the whole burst is one toggle.
    monitor.activate(Activation::toggle);
    clock.advance(std::chrono::milliseconds(500));
    for (int i = 0; i < 20; ++i) {
        monitor.activate(Activation::toggle);
        clock.advance(std::chrono::milliseconds(30));
    }
    EXPECT_EQ(drained(), QStringList{"toggle"});
    clock.advance(HotkeyMonitor::kToggleRepeatGap);
    monitor.activate(Activation::toggle);
    EXPECT_EQ(drained(), QStringList{"toggle"});
}

TEST_F(HotkeyMonitorTest, ReceiversConnectedBeforeDeliveryAreTheOnesCalled)
{
    QObject::disconnect(&monitor, &HotkeyMonitor::pressed, nullptr, nullptr);
    ASSERT_TRUE(monitor.start());
    feed(100, true);
    hear(&HotkeyMonitor::pressed, "new press");
    EXPECT_EQ(drained(), QStringList{"new press"});
}

TEST_F(HotkeyMonitorTest, ChangingTheKeyWhileTheOldOneIsHeld)
{
    ASSERT_TRUE(monitor.start());
    feed(100, true);
    EXPECT_EQ(drained(), QStringList{"press"});

    monitor.setBindings({KeyBinding::fromChoice(HotkeyChoice::rightCtrl, ActivationMode::hold)});
    feed(100, false);  // the old key's release is no longer seen
    EXPECT_TRUE(drained().isEmpty());
    EXPECT_TRUE(monitor.keyIsDown());

    feed(97, true);  // first press of the new key: still "down", no report
    EXPECT_TRUE(drained().isEmpty());
    feed(97, false);
    EXPECT_EQ(drained(), QStringList{"release"});
    feed(97, true);
    EXPECT_EQ(drained(), QStringList{"press"});
}

TEST_F(HotkeyMonitorTest, StartFailsCleanlyWhenNothingCanBeListenedTo)
{
    sourcesOpen = false;
    EXPECT_FALSE(monitor.start());
    EXPECT_FALSE(monitor.isListening());
    EXPECT_FALSE(monitor.hasWatchdog());
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(HotkeyMonitorTest, StopEndsListeningButKeepsKeyState)
{
    ASSERT_TRUE(monitor.start());
    feed(100, true);
    drained();
    monitor.stop();
    EXPECT_FALSE(monitor.isListening());
    EXPECT_FALSE(monitor.hasWatchdog());
    EXPECT_EQ(clock.activeTimerCount(), 0);
    EXPECT_TRUE(monitor.keyIsDown());

    ASSERT_TRUE(monitor.start());
    feed(100, true);
    EXPECT_TRUE(drained().isEmpty());
    feed(100, false);
    EXPECT_EQ(drained(), QStringList{"release"});
}

TEST_F(HotkeyMonitorTest, WatchdogLeavesAHealthyListenerAlone)
{
    ASSERT_TRUE(monitor.start());
    clock.advance(std::chrono::seconds(95));
    EXPECT_EQ(source()->reenableCalls, 0);
    EXPECT_EQ(sourcesMade, 1);
    EXPECT_TRUE(test::logMessages().isEmpty());
}

TEST_F(HotkeyMonitorTest, WatchdogReenablesADroppedListener)
{
    ASSERT_TRUE(monitor.start());
    source()->healthy = false;
    clock.advance(std::chrono::milliseconds(29999));
    EXPECT_EQ(source()->reenableCalls, 0);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(source()->reenableCalls, 1);
    EXPECT_EQ(sourcesMade, 1);
    EXPECT_EQ(test::logMessages(), QStringList{"hotkey: event tap was disabled — re-enabled"});
    feed(100, true);
    EXPECT_EQ(drained(), QStringList{"press"});
}

TEST_F(HotkeyMonitorTest, WatchdogRecreatesADeadListener)
{
    ASSERT_TRUE(monitor.start());
    source()->healthy = false;
    source()->reenableWorks = false;
    clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(test::logMessages(), QStringList{"hotkey: event tap dead — recreating"});
    EXPECT_EQ(sourcesMade, 2);
    ASSERT_TRUE(monitor.isListening());
    EXPECT_TRUE(monitor.hasWatchdog());
    EXPECT_EQ(clock.activeTimerCount(), 1);
    feed(100, true);
    EXPECT_EQ(drained(), QStringList{"press"});
}

TEST_F(HotkeyMonitorTest, WatchdogGivesUpWhenRecreatingFails)
{
    ASSERT_TRUE(monitor.start());
    source()->healthy = false;
    source()->reenableWorks = false;
    sourcesOpen = false;
    clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(test::logMessages(), QStringList{"hotkey: event tap dead — recreating"});
    EXPECT_FALSE(monitor.isListening());
    EXPECT_FALSE(monitor.hasWatchdog());
    clock.advance(std::chrono::seconds(120));
    EXPECT_EQ(sourcesMade, 2);
    // Its owner can start it again.
    sourcesOpen = true;
    EXPECT_TRUE(monitor.start());
}

TEST_F(HotkeyMonitorTest, NothingIsEmittedAfterTheMonitorIsGone)
{
    RecordingKeyEventSource* ownedSource = nullptr;
    auto owned = std::make_unique<HotkeyMonitor>(clock, [&] {
        auto made = std::make_unique<RecordingKeyEventSource>();
        ownedSource = made.get();
        return made;
    });
    bool called = false;
    QObject::connect(owned.get(), &HotkeyMonitor::pressed, [&] { called = true; });
    ASSERT_TRUE(owned->start());
    ownedSource->feed(100, true);
    owned.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

}  // namespace
