// What every backend of the key source, the input injector and the
// clipboard must do, whatever it runs on. Each suite runs unchanged against
// every rig in its list: the recording doubles, the X11 backends on the
// shared display with real key events, a real text field and real clipboard
// owners, and the evdev key source over a keyboard made of a named pipe. A
// new backend joins a suite with a rig and one entry in the list.
#include "support/TestHome.h"
#include "support/doubles/RecordingClipboard.h"
#include "support/doubles/RecordingInputInjector.h"
#include "support/doubles/RecordingKeyEventSource.h"
#include "support/evdev/PipeKeyboard.h"
#include "support/x11/X11TestKit.h"

#include "core/ManualClock.h"
#include "system/evdev/EvdevKeyEventSource.h"
#include "system/x11/X11Clipboard.h"
#include "system/x11/X11InputInjector.h"
#include "system/x11/X11KeyEventSource.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace sayvane::test {
namespace {

using Chord = InputInjector::Chord;
using Selection = Clipboard::Selection;

constexpr int kRightCtrl = 97, kLeftShift = 42;

// ------------------------------------------------------------ the rigs

// Each rig has `name`, `usable()` (false: the suite is skipped for it, e.g.
// without a display), and what its suite needs to make the backend and to
// act on the world around it.

struct RecordingKeys {
    static constexpr const char* name = "recording";
    bool usable() { return true; }
    std::unique_ptr<KeyEventSource> make()
    {
        auto made = std::make_unique<RecordingKeyEventSource>();
        m_last = made.get();
        return made;
    }
    void press(int code) { m_last->feed(code, true); }
    void release(int code) { m_last->feed(code, false); }

private:
    RecordingKeyEventSource* m_last = nullptr;
};

struct X11Keys {
    static constexpr const char* name = "x11";
    bool usable() { return m_keyboard.isOpen(); }
    std::unique_ptr<KeyEventSource> make() { return std::make_unique<x11::X11KeyEventSource>(m_clock); }
    void press(int code) { m_keyboard.press(code + 8); }
    void release(int code) { m_keyboard.release(code + 8); }

private:
    // Holds back the source's own auto-repeat.
    ManualClock m_clock;
    FakeKeyboard m_keyboard;
};

// Keyboards made of named pipes in a folder of the rig's own.
struct EvdevKeys {
    static constexpr const char* name = "evdev";
    bool usable() { return m_keyboard.isOpen(); }
    std::unique_ptr<KeyEventSource> make() { return std::make_unique<evdev::EvdevKeyEventSource>(m_folder.path()); }
    void press(int code) { m_keyboard.press(code); }
    void release(int code) { m_keyboard.release(code); }

private:
    QTemporaryDir m_folder;
    PipeKeyboard m_keyboard{m_folder.path(), QStringLiteral("event0")};
};

struct RecordingInput {
    static constexpr const char* name = "recording";
    bool usable() { return true; }
    InputInjector& injector() { return m_injector; }
    void focus(bool onAWindow) { m_injector.focus.exists = onAWindow; }
    void holdModifier(bool held) { m_injector.modifierHeld = held; }
    bool chordReachedTheFocusedWindow(const QString&) { return m_injector.chords.endsWith(Chord::ctrlV); }

private:
    RecordingInputInjector m_injector;
};

struct X11Input {
    static constexpr const char* name = "x11";
    bool usable() { return m_keyboard.isOpen(); }
    ~X11Input()
    {
        if (m_keyboard.isOpen() && m_keyboard.isDown(FakeKeyboard::kLeftCtrl))
            m_keyboard.release(FakeKeyboard::kLeftCtrl);
    }
    InputInjector& injector() { return m_injector; }
    void focus(bool onAWindow)
    {
        if (!onAWindow) {
            // The window goes away as well: with it still mapped, the window
            // manager may hand the focus straight back to it.
            m_field.process().kill();
            m_field.process().waitForFinished(3000);
            m_keyboard.setFocus(FakeKeyboard::FocusTarget::none);
        } else if (m_field.process().state() == QProcess::NotRunning) {
            ASSERT_TRUE(m_field.open());
        } else {
            m_keyboard.setFocus(m_field.window());
        }
    }
    void holdModifier(bool held)
    {
        held ? m_keyboard.press(FakeKeyboard::kLeftCtrl) : m_keyboard.release(FakeKeyboard::kLeftCtrl);
    }
    // The field pasted what the clipboard offered.
    bool chordReachedTheFocusedWindow(const QString& offered) { return m_field.waitForText(offered); }
    void offer(const QString& text) { m_clipboard.setText(text); }

private:
    FakeKeyboard m_keyboard;
    TextField m_field;
    x11::X11Clipboard m_clipboard;
    x11::X11InputInjector m_injector;
};

struct RecordingClip {
    static constexpr const char* name = "recording";
    bool usable() { return true; }
    Clipboard& clipboard() { return m_clipboard; }
    void anotherProgramOffers(const QList<QPair<QString, QByteArray>>& formats)
    {
        m_clipboard.writeElsewhere(ClipboardSnapshot::of(formats));
    }

private:
    RecordingClipboard m_clipboard;
};

struct X11Clip {
    static constexpr const char* name = "x11";
    bool usable() { return FakeKeyboard().isOpen(); }
    Clipboard& clipboard() { return m_clipboard; }
    void anotherProgramOffers(const QList<QPair<QString, QByteArray>>& formats)
    {
        QStringList arguments;
        for (const auto& [format, data] : formats)
            arguments << format << QString::fromUtf8(data);
        m_owners.push_back(std::make_unique<HelperProcess>());
        ASSERT_TRUE(m_owners.back()->start(helperPath(QStringLiteral("sayvane-clipboard-owner")), arguments));
        ASSERT_FALSE(m_owners.back()->waitForLine(QStringLiteral("OWNED")).isEmpty());
        // Ownership moves with the owner's request, its notice a moment later.
        ASSERT_TRUE(waitUntil([&] { return snapshotOf(m_clipboard).text() == QString::fromUtf8(formats[0].second); }));
    }

    static ClipboardSnapshot snapshotOf(Clipboard& clipboard)
    {
        ClipboardSnapshot taken;
        clipboard.snapshot(Selection::clipboard, [&](ClipboardSnapshot now) { taken = std::move(now); });
        return taken;
    }

private:
    x11::X11Clipboard m_clipboard;
    std::vector<std::unique_ptr<HelperProcess>> m_owners;
};

struct RigName {
    template <typename Rig>
    static std::string GetName(int) { return Rig::name; }
};

template <typename Rig>
class Contract : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!rig.usable())
            GTEST_SKIP() << Rig::name << " needs the X display of scripts/test-session.sh";
    }
    Rig rig;
};

// Spins the event loop for `ms`, so anything that should not arrive has the
// chance to.
void settle(int ms = 150)
{
    waitUntil([] { return false; }, ms);
}

// ------------------------------------------------------------ key sources

template <typename Rig>
class KeySourceContract : public Contract<Rig> {};
using KeySources = ::testing::Types<RecordingKeys, X11Keys, EvdevKeys>;
TYPED_TEST_SUITE(KeySourceContract, KeySources, RigName);

TYPED_TEST(KeySourceContract, DeliversEveryPressAndReleaseInOrderByEvdevCode)
{
    std::unique_ptr<KeyEventSource> source = this->rig.make();
    std::vector<KeyEventSource::Event> events;
    source->setHandler([&](const KeyEventSource::Event& event) { events.push_back(event); });
    ASSERT_TRUE(source->open());
    EXPECT_TRUE(source->isOpen());
    EXPECT_TRUE(source->isHealthy());

    this->rig.press(kRightCtrl);
    this->rig.press(kLeftShift);
    this->rig.release(kLeftShift);
    this->rig.release(kRightCtrl);
    waitUntil([&] { return events.size() >= 4; }, 3000);
    settle();
    ASSERT_EQ(events.size(), 4u);
    const std::pair<int, bool> expected[] = {{kRightCtrl, true}, {kLeftShift, true}, {kLeftShift, false},
                                             {kRightCtrl, false}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].evdevCode, expected[i].first) << i;
        EXPECT_EQ(events[i].pressed, expected[i].second) << i;
        EXPECT_FALSE(events[i].repeat) << i;
    }
}

TYPED_TEST(KeySourceContract, AClosedSourceDeliversNothingAndCanOpenAgain)
{
    std::unique_ptr<KeyEventSource> source = this->rig.make();
    int events = 0;
    source->setHandler([&](const KeyEventSource::Event&) { ++events; });
    ASSERT_TRUE(source->open());
    EXPECT_TRUE(source->reenable()) << "a healthy source stays healthy";
    source->close();
    EXPECT_FALSE(source->isOpen());
    EXPECT_FALSE(source->isHealthy());
    this->rig.press(kRightCtrl);
    this->rig.release(kRightCtrl);
    settle();
    EXPECT_EQ(events, 0);

    ASSERT_TRUE(source->open());
    this->rig.press(kRightCtrl);
    this->rig.release(kRightCtrl);
    EXPECT_TRUE(waitUntil([&] { return events == 2; }, 3000));
}

// ------------------------------------------------------------ input injectors

template <typename Rig>
class InputInjectorContract : public Contract<Rig> {};
using InputInjectors = ::testing::Types<RecordingInput, X11Input>;
TYPED_TEST_SUITE(InputInjectorContract, InputInjectors, RigName);

TYPED_TEST(InputInjectorContract, TellsWhetherAWindowHasTheFocus)
{
    InputInjector& injector = this->rig.injector();
    if (!injector.capabilities().queryFocus)
        GTEST_SKIP() << "cannot ask for the focus";
    this->rig.focus(true);
    EXPECT_TRUE(waitUntil([&] { return injector.focusedWindow().exists; }, 3000));
    this->rig.focus(false);
    EXPECT_TRUE(waitUntil([&] { return !injector.focusedWindow().exists; }, 3000));
}

TYPED_TEST(InputInjectorContract, SeesAModifierHeldDown)
{
    InputInjector& injector = this->rig.injector();
    if (!injector.capabilities().queryModifiers)
        GTEST_SKIP() << "cannot ask for the modifiers";
    EXPECT_FALSE(injector.anyModifierHeld());
    this->rig.holdModifier(true);
    EXPECT_TRUE(waitUntil([&] { return injector.anyModifierHeld(); }, 3000));
    this->rig.holdModifier(false);
    EXPECT_TRUE(waitUntil([&] { return !injector.anyModifierHeld(); }, 3000));
}

TYPED_TEST(InputInjectorContract, ThePasteChordReachesTheFocusedWindow)
{
    InputInjector& injector = this->rig.injector();
    if (!injector.capabilities().sendChord)
        GTEST_SKIP() << "cannot send a chord";
    const QString offered = QStringLiteral("through the chord");
    if constexpr (requires { this->rig.offer(offered); })
        this->rig.offer(offered);
    this->rig.focus(true);
    ASSERT_TRUE(waitUntil([&] { return !injector.capabilities().queryFocus || injector.focusedWindow().exists; }));
    injector.sendChord(Chord::ctrlV);
    EXPECT_TRUE(this->rig.chordReachedTheFocusedWindow(offered));
}

// ------------------------------------------------------------ clipboards

template <typename Rig>
class ClipboardContract : public Contract<Rig> {
protected:
    ClipboardSnapshot now()
    {
        int calls = 0;
        ClipboardSnapshot taken;
        this->rig.clipboard().snapshot(Selection::clipboard, [&](ClipboardSnapshot snapshot) {
            ++calls;
            taken = std::move(snapshot);
        });
        waitUntil([&] { return calls > 0; }, 3000);
        settle(20);
        EXPECT_EQ(calls, 1) << "a snapshot completes exactly once";
        return taken;
    }
    static QByteArray dataOf(const ClipboardSnapshot& snapshot, const QString& format)
    {
        for (const auto& [name, data] : snapshot.formats())
            if (name == format)
                return data;
        return {};
    }
};
using Clipboards = ::testing::Types<RecordingClip, X11Clip>;
TYPED_TEST_SUITE(ClipboardContract, Clipboards, RigName);

TYPED_TEST(ClipboardContract, HandsBackTheTextSetAndKnowsItIsStillOurs)
{
    Clipboard& clipboard = this->rig.clipboard();
    const Clipboard::Mark mark = clipboard.setText(QStringLiteral("contract wörds"));
    EXPECT_EQ(this->now().text(), QStringLiteral("contract wörds"));
    EXPECT_TRUE(clipboard.stillOurs(mark));
    const Clipboard::Mark later = clipboard.setText(QStringLiteral("again"));
    EXPECT_FALSE(clipboard.stillOurs(mark)) << "our own later write counts as a change";
    EXPECT_TRUE(clipboard.stillOurs(later));
}

TYPED_TEST(ClipboardContract, AnotherProgramsOfferEndsOursAndIsCopiedFormatByFormat)
{
    Clipboard& clipboard = this->rig.clipboard();
    const Clipboard::Mark mark = clipboard.setText(QStringLiteral("ours"));
    this->rig.anotherProgramOffers({{"text/plain", "theirs"}, {"text/html", "<b>theirs</b>"}});
    EXPECT_FALSE(clipboard.stillOurs(mark));
    const ClipboardSnapshot theirs = this->now();
    EXPECT_EQ(theirs.text(), QStringLiteral("theirs"));
    EXPECT_EQ(this->dataOf(theirs, QStringLiteral("text/html")), QByteArray("<b>theirs</b>"));
}

TYPED_TEST(ClipboardContract, PutsASnapshotBackAndAnEmptyOneClears)
{
    Clipboard& clipboard = this->rig.clipboard();
    this->rig.anotherProgramOffers({{"text/plain", "earlier"}, {"text/html", "<i>earlier</i>"}});
    const ClipboardSnapshot earlier = this->now();
    clipboard.setText(QStringLiteral("dictated"));
    clipboard.restore(earlier);
    const ClipboardSnapshot back = this->now();
    EXPECT_EQ(back.text(), QStringLiteral("earlier"));
    EXPECT_EQ(this->dataOf(back, QStringLiteral("text/html")), QByteArray("<i>earlier</i>"));

    clipboard.restore(ClipboardSnapshot());
    EXPECT_TRUE(waitUntil([&] { return this->now().isEmpty(); }, 3000));
}

}  // namespace
}  // namespace sayvane::test
