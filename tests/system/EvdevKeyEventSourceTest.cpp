// The evdev key source over keyboards made of named pipes: the records of
// each dictation key, several keyboards at once, keyboards that go and come
// back, Escape, lost records, which nodes count as keyboards, and which key
// states hold a modifier. Time (the listener's watchdog) is a ManualClock.
#include "system/evdev/EvdevKeyEventSource.h"

#include "core/ManualClock.h"
#include "support/LogLines.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"
#include "support/evdev/PipeKeyboard.h"
#include "system/HotkeyMonitor.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <linux/input.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace sayvane::test {
namespace {

using evdev::EvdevDevice;
using evdev::EvdevKeyEventSource;

constexpr int kEsc = 1, kKeyA = 30, kLeftAlt = 56, kRightAlt = 100;

// Spins the event loop for a moment, so that what should not arrive can.
void settle(int ms = 100)
{
    waitUntil([] { return false; }, ms);
}

class EvdevSourceTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    ManualClock clock;
    EvdevKeyEventSource* lastSource = nullptr;
    HotkeyMonitor monitor{clock, [this] {
                              auto made = std::make_unique<EvdevKeyEventSource>(folder.path());
                              lastSource = made.get();
                              return made;
                          }};
    QStringList reports;

    EvdevSourceTest()
    {
        QObject::connect(&monitor, &HotkeyMonitor::pressed, [this] { reports << "press"; });
        QObject::connect(&monitor, &HotkeyMonitor::released, [this] { reports << "release"; });
        QObject::connect(&monitor, &HotkeyMonitor::escapePressed, [this] { reports << "escape"; });
    }

    // The running listener's source (null when stopped).
    EvdevKeyEventSource* source() { return monitor.isListening() ? lastSource : nullptr; }

    // The reports once `count` of them have come (or the wait ran out), and
    // nothing more after a moment.
    QStringList reportsAfter(qsizetype count)
    {
        waitUntil([&] { return reports.size() >= count; }, 3000);
        settle();
        QStringList taken = reports;
        reports.clear();
        return taken;
    }
};

// The raw events of a source opened on its own.
struct RawEvents {
    std::vector<KeyEventSource::Event> events;

    void listen(KeyEventSource& source)
    {
        source.setHandler([this](const KeyEventSource::Event& event) { events.push_back(event); });
    }
    // "100+", "100+r" (a repeat), "100-", in order, once `count` have come.
    QStringList after(size_t count)
    {
        waitUntil([&] { return events.size() >= count; }, 3000);
        settle();
        QStringList list;
        for (const auto& e : events)
            list << QString::number(e.evdevCode) + (e.pressed ? (e.repeat ? "+r" : "+") : "-");
        events.clear();
        return list;
    }
};

class EvdevKeyTable : public EvdevSourceTest, public ::testing::WithParamInterface<HotkeyChoice> {};

TEST_P(EvdevKeyTable, PressRepeatAndReleaseOfTheKeyReportOnceEach)
{
    monitor.setBindings({KeyBinding::fromChoice(GetParam(), ActivationMode::hold)});
    const int code = HotkeyMonitor::evdevCode(GetParam());
    PipeKeyboard keyboard(folder.path(), QStringLiteral("event0"));
    ASSERT_TRUE(monitor.start());
    EXPECT_EQ(source()->keyboards(), QStringList{keyboard.path()});

    keyboard.press(kLeftAlt);
    keyboard.release(kLeftAlt);
    keyboard.press(code);
    keyboard.repeat(code);
    keyboard.repeat(code);
    EXPECT_EQ(reportsAfter(1), QStringList{"press"});
    // A record may come in pieces.
    keyboard.keyInTwoWrites(code, 0, [] { settle(50); });
    EXPECT_EQ(reportsAfter(1), QStringList{"release"});
}

INSTANTIATE_TEST_SUITE_P(EveryKey, EvdevKeyTable,
                         ::testing::Values(HotkeyChoice::rightAlt, HotkeyChoice::rightSuper, HotkeyChoice::rightCtrl,
                                           HotkeyChoice::fn),
                         [](const auto& info) { return rawValue(info.param).toStdString(); });

TEST_F(EvdevSourceTest, ACombinationNeedsExactlyItsModifiersAndNothingIsGrabbed)
{
    constexpr int kLeftCtrl = 29, kRightCtrl = 97, kLeftShift = 42, kSpace = 57;
    monitor.setBindings({*KeyBinding::parse("Ctrl+Space:hold")});
    PipeKeyboard keyboard(folder.path(), QStringLiteral("event0"));
    ASSERT_TRUE(monitor.start());
    EXPECT_FALSE(monitor.grabsKeys()) << "Settings tells that the key reaches the focused window too";

    keyboard.press(kSpace);  // Space alone
    keyboard.release(kSpace);
    keyboard.press(kLeftCtrl);
    keyboard.press(kLeftShift);  // Ctrl+Shift+Space is another combination
    keyboard.press(kSpace);
    keyboard.release(kSpace);
    keyboard.release(kLeftShift);
    keyboard.release(kLeftCtrl);
    EXPECT_TRUE(reportsAfter(0).isEmpty());

    keyboard.press(kRightCtrl);  // either Ctrl
    keyboard.press(kSpace);
    keyboard.repeat(kSpace);
    keyboard.release(kRightCtrl);  // Ctrl let go first: the hold lasts until Space goes up
    EXPECT_EQ(reportsAfter(1), QStringList{"press"});
    keyboard.release(kSpace);
    EXPECT_EQ(reportsAfter(1), QStringList{"release"});
}

TEST_F(EvdevSourceTest, AMouseSideButtonIsABindingAndOtherClicksAreNothing)
{
    constexpr int kButtonLeft = 0x110, kButtonSide = 0x113;
    monitor.setBindings({*KeyBinding::parse("RightAlt:hold"), *KeyBinding::parse("Button8:toggle")});
    PipeKeyboard mouse(folder.path(), QStringLiteral("event0"));
    ASSERT_TRUE(monitor.start());
    QList<std::optional<ActivationMode>> modes;
    QObject::connect(&monitor, &HotkeyMonitor::pressed, [&] { modes << monitor.pressMode(); });
    QObject::connect(&monitor, &HotkeyMonitor::interrupted, [&] { reports << "interrupted"; });

    mouse.press(kRightAlt);
    EXPECT_EQ(reportsAfter(1), QStringList{"press"});
    mouse.press(kButtonLeft);  // a click early in the hold is not another key
    mouse.release(kButtonLeft);
    mouse.release(kRightAlt);
    EXPECT_EQ(reportsAfter(1), QStringList{"release"});

    mouse.press(kButtonSide);
    mouse.release(kButtonSide);
    EXPECT_EQ(reportsAfter(2), QStringList({"press", "release"}));
    EXPECT_EQ(modes, (QList<std::optional<ActivationMode>>{ActivationMode::hold, ActivationMode::toggle}));
}

TEST_F(EvdevSourceTest, AKeyIsDownWhileAnyKeyboardHoldsIt)
{
    PipeKeyboard first(folder.path(), QStringLiteral("event0"));
    PipeKeyboard second(folder.path(), QStringLiteral("event1"));
    EvdevKeyEventSource source(folder.path());
    RawEvents raw;
    raw.listen(source);
    ASSERT_TRUE(source.open());
    EXPECT_EQ(source.keyboards().size(), 2);

    first.press(kRightAlt);
    EXPECT_EQ(raw.after(1), QStringList{"100+"});
    second.press(kRightAlt);
    EXPECT_EQ(raw.after(1), QStringList{"100+r"});
    first.release(kRightAlt);
    EXPECT_EQ(raw.after(0), QStringList{}) << "the second keyboard still holds it";
    second.release(kRightAlt);
    EXPECT_EQ(raw.after(1), QStringList{"100-"});
}

TEST_F(EvdevSourceTest, AKeyboardThatGoesReleasesItsKeysAndIsReadAgainWhenItComesBack)
{
    PipeKeyboard keyboard(folder.path(), QStringLiteral("event3"));
    ASSERT_TRUE(monitor.start());
    keyboard.press(kRightAlt);
    EXPECT_EQ(reportsAfter(1), QStringList{"press"});

    keyboard.unplug();
    EXPECT_EQ(reportsAfter(1), QStringList{"release"});
    EXPECT_TRUE(source()->keyboards().isEmpty());
    EXPECT_TRUE(source()->isOpen() && source()->isHealthy()) << "with no keyboard left it keeps watching";

    keyboard.plugIn();
    ASSERT_TRUE(waitUntil([&] { return source()->keyboards().size() == 1; }, 3000));
    keyboard.press(kRightAlt);
    keyboard.release(kRightAlt);
    EXPECT_EQ(reportsAfter(2), QStringList({"press", "release"}));
}

TEST_F(EvdevSourceTest, TheWatchdogReopensAKeyboardTheFolderSaidNothingAbout)
{
    PipeKeyboard keyboard(folder.path(), QStringLiteral("event0"));
    ASSERT_TRUE(monitor.start());
    // The pipe closes and opens again: the source sees it end, the folder
    // does not change.
    keyboard.reconnect([&] { ASSERT_TRUE(waitUntil([&] { return source()->keyboards().isEmpty(); }, 3000)); });
    EXPECT_FALSE(source()->isHealthy());

    clock.advance(HotkeyMonitor::kWatchdogPeriod);
    EXPECT_TRUE(logMessages().contains(QStringLiteral("hotkey: event tap was disabled — re-enabled")));
    EXPECT_EQ(source()->keyboards(), QStringList{keyboard.path()});
    keyboard.press(kRightAlt);
    EXPECT_EQ(reportsAfter(1), QStringList{"press"});
}

TEST_F(EvdevSourceTest, EscapeIsReportedOnlyWhileEnabledWithItsRepeats)
{
    PipeKeyboard keyboard(folder.path(), QStringLiteral("event0"));
    ASSERT_TRUE(monitor.start());
    keyboard.press(kEsc);
    keyboard.release(kEsc);
    EXPECT_EQ(reportsAfter(0), QStringList{});

    monitor.escapeEnabled = true;
    keyboard.press(kEsc);
    keyboard.repeat(kEsc);
    keyboard.repeat(kEsc);
    keyboard.release(kEsc);
    EXPECT_EQ(reportsAfter(3), QStringList({"escape", "escape", "escape"}));
}

TEST_F(EvdevSourceTest, AfterLostRecordsAKeyWhoseStateCannotBeReadCountsAsReleased)
{
    PipeKeyboard keyboard(folder.path(), QStringLiteral("event0"));
    EvdevKeyEventSource source(folder.path());
    RawEvents raw;
    raw.listen(source);
    ASSERT_TRUE(source.open());
    keyboard.press(kRightAlt);
    EXPECT_EQ(raw.after(1), QStringList{"100+"});

    // Up to the next SYN_REPORT records are skipped; then the state is read
    // again, which a pipe cannot answer.
    keyboard.dropped();
    keyboard.press(kKeyA);
    EXPECT_EQ(raw.after(1), QStringList{"100-"});
    keyboard.press(kKeyA);
    EXPECT_EQ(raw.after(1), QStringList{"30+"});
}

TEST_F(EvdevSourceTest, OnlyKeyboardsAreRead)
{
    // The letter rows make a keyboard; a power button or a mouse is none.
    EvdevDevice::Keys letters;
    for (int code :
         {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50})
        letters.set(code);
    EvdevDevice::Keys powerButton, mouse, noQ = letters;
    powerButton.set(116);
    mouse.set(0x110).set(0x111);
    noQ.reset(16);
    EXPECT_TRUE(EvdevDevice::isKeyboard(true, letters));
    EXPECT_FALSE(EvdevDevice::isKeyboard(false, letters));
    EXPECT_FALSE(EvdevDevice::isKeyboard(true, powerButton));
    EXPECT_FALSE(EvdevDevice::isKeyboard(true, mouse));
    EXPECT_FALSE(EvdevDevice::isKeyboard(true, noQ));

    // A folder of things that are no keyboards: nothing to open.
    QFile plain(folder.filePath(QStringLiteral("event4")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    PipeKeyboard notAnEventNode(folder.path(), QStringLiteral("mouse0"));
    EvdevKeyEventSource source(folder.path());
    EXPECT_FALSE(source.open());
    EXPECT_FALSE(source.isOpen());
    EXPECT_EQ(EvdevDevice::survey(folder.path()).readableKeyboards, 0);
    EXPECT_FALSE(EvdevKeyEventSource(folder.filePath(QStringLiteral("missing"))).open());

    PipeKeyboard keyboard(folder.path(), QStringLiteral("event7"));
    EXPECT_EQ(EvdevDevice::survey(folder.path()).readableKeyboards, 1);
    ASSERT_TRUE(source.open());
    EXPECT_EQ(source.keyboards(), QStringList{keyboard.path()});
}

TEST(EvdevModifiersTest, AModifierIsDownWhenAnyKeyboardHoldsOneAndNoOtherKeyCounts)
{
    using KeyBits = EvdevDevice::KeyBits;
    // A key state with `codes` down, laid out as the kernel fills it.
    const auto down = [](std::initializer_list<int> codes) {
        constexpr int perWord = sizeof(unsigned long) * CHAR_BIT;
        KeyBits bits = {};
        for (int code : codes)
            bits[code / perWord] |= 1UL << (code % perWord);
        return bits;
    };
    const KeyBits none = {};
    // The keys beside the modifiers: A beside Left Ctrl, Compose beside
    // Right Super at the top of a word.
    const KeyBits neighbours = down({KEY_ENTER, KEY_A, KEY_GRAVE, KEY_BACKSLASH, KEY_SLASH, KEY_KPASTERISK, KEY_SPACE,
                                     KEY_KPENTER, KEY_KPSLASH, KEY_SYSRQ, KEY_LINEFEED, KEY_YEN, KEY_COMPOSE});
    const std::pair<const char*, int> modifiers[] = {
        {"Left Ctrl", KEY_LEFTCTRL},     {"Right Ctrl", KEY_RIGHTCTRL},  {"Left Shift", KEY_LEFTSHIFT},
        {"Right Shift", KEY_RIGHTSHIFT}, {"Left Alt", KEY_LEFTALT},      {"AltGr", KEY_RIGHTALT},
        {"Left Super", KEY_LEFTMETA},    {"Right Super", KEY_RIGHTMETA},
    };
    struct Case {
        std::string name;
        std::vector<KeyBits> keyboards;
        bool held;
    };
    std::vector<Case> cases = {
        {"no keyboard", {}, false},
        {"nothing held", {none, none}, false},
        {"the keys beside the modifiers", {neighbours, none}, false},
        {"the last keys of the state", {none, down({KEY_MAX - 1, KEY_MAX})}, false},
    };
    for (const auto& [name, code] : modifiers) {
        cases.push_back({std::string(name) + " on the first keyboard", {down({code}), none}, true});
        cases.push_back({std::string(name) + " on the second keyboard", {none, down({code})}, true});
    }
    for (const Case& c : cases)
        EXPECT_EQ(EvdevDevice::modifierDownIn(c.keyboards), c.held) << c.name;
}

}  // namespace
}  // namespace sayvane::test
