#pragma once

// What every backend of the key source, the input injector and the
// clipboard must do, whatever it runs on: one type-parameterized suite per
// service. Each test binary instantiates the suites with the rigs it can
// run (PlatformContractTest.cpp: the recording doubles, X11 and evdev;
// tests/wayland/WaylandContractTest.cpp: the Wayland backends under their
// compositors). A new backend joins a suite with a rig and one entry in a
// type list.
//
// A rig has `name`, `usable()` (false: the suite is skipped for it, e.g.
// without a display), and what its suite needs to make the backend and to
// act on the world around it: see the rigs of the recording doubles for
// the smallest ones.
#include "support/TestHome.h"

#include "system/Clipboard.h"
#include "system/InputInjector.h"
#include "system/KeyEventSource.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sayvane::test::contract {

using Chord = InputInjector::Chord;
using Selection = Clipboard::Selection;

constexpr int kRightCtrl = 97, kLeftShift = 42;

struct RigName {
    template <typename Rig>
    static std::string GetName(int)
    {
        return Rig::name;
    }
};

// A rig may bring up what all tests of its suite share once
// (setUpSuite/tearDownSuite, e.g. a compositor), and says why it cannot
// run here (skipReason).
template <typename Rig>
class Contract : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        if constexpr (requires { Rig::setUpSuite(); })
            Rig::setUpSuite();
    }
    static void TearDownTestSuite()
    {
        if constexpr (requires { Rig::tearDownSuite(); })
            Rig::tearDownSuite();
    }

protected:
    void SetUp() override
    {
        if (!rig.usable()) {
            if constexpr (requires { Rig::skipReason(); })
                GTEST_SKIP() << Rig::name << ": " << Rig::skipReason();
            else
                GTEST_SKIP() << Rig::name << " needs the X display of scripts/test-session.sh";
        }
    }
    Rig rig;
};

// What `clipboard` holds now, once its snapshot has completed.
inline ClipboardSnapshot snapshotOf(Clipboard& clipboard)
{
    auto taken = std::make_shared<std::optional<ClipboardSnapshot>>();
    clipboard.snapshot(Selection::clipboard, [taken](ClipboardSnapshot now) { *taken = std::move(now); });
    waitUntil([&] { return taken->has_value(); }, 3000);
    return taken->value_or(ClipboardSnapshot());
}

// Spins the event loop for `ms`, so anything that should not arrive has the
// chance to.
inline void settle(int ms = 150)
{
    waitUntil([] { return false; }, ms);
}

// ------------------------------------------------------------ key sources

template <typename Rig>
class KeySourceContract : public Contract<Rig> {};
TYPED_TEST_SUITE_P(KeySourceContract);

TYPED_TEST_P(KeySourceContract, DeliversEveryPressAndReleaseInOrderByEvdevCode)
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
    const std::pair<int, bool> expected[] = {
        {kRightCtrl, true}, {kLeftShift, true}, {kLeftShift, false}, {kRightCtrl, false}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].evdevCode, expected[i].first) << i;
        EXPECT_EQ(events[i].pressed, expected[i].second) << i;
        EXPECT_FALSE(events[i].repeat) << i;
    }
}

TYPED_TEST_P(KeySourceContract, AClosedSourceDeliversNothingAndCanOpenAgain)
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
TYPED_TEST_SUITE_P(InputInjectorContract);

TYPED_TEST_P(InputInjectorContract, TellsWhetherAWindowHasTheFocus)
{
    InputInjector& injector = this->rig.injector();
    if (!injector.capabilities().queryFocus)
        GTEST_SKIP() << "cannot ask for the focus";
    this->rig.focus(true);
    EXPECT_TRUE(waitUntil([&] { return injector.focusedWindow().exists; }, 3000));
    this->rig.focus(false);
    EXPECT_TRUE(waitUntil([&] { return !injector.focusedWindow().exists; }, 3000));
}

TYPED_TEST_P(InputInjectorContract, SeesAModifierHeldDown)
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

TYPED_TEST_P(InputInjectorContract, ThePasteChordReachesTheFocusedWindow)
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
        struct Taken {
            int calls = 0;
            ClipboardSnapshot snapshot;
        };
        auto taken = std::make_shared<Taken>();
        this->rig.clipboard().snapshot(Selection::clipboard, [taken](ClipboardSnapshot snapshot) {
            ++taken->calls;
            taken->snapshot = std::move(snapshot);
        });
        waitUntil([&] { return taken->calls > 0; }, 3000);
        settle(20);
        EXPECT_EQ(taken->calls, 1) << "a snapshot completes exactly once";
        return taken->snapshot;
    }
    static QByteArray dataOf(const ClipboardSnapshot& snapshot, const QString& format)
    {
        for (const auto& [name, data] : snapshot.formats())
            if (name == format)
                return data;
        return {};
    }
};
TYPED_TEST_SUITE_P(ClipboardContract);

TYPED_TEST_P(ClipboardContract, HandsBackTheTextSetAndKnowsItIsStillOurs)
{
    Clipboard& clipboard = this->rig.clipboard();
    const Clipboard::Mark mark = clipboard.setText(QStringLiteral("contract wörds"));
    EXPECT_EQ(this->now().text(), QStringLiteral("contract wörds"));
    EXPECT_TRUE(clipboard.stillOurs(mark));
    const Clipboard::Mark later = clipboard.setText(QStringLiteral("again"));
    EXPECT_FALSE(clipboard.stillOurs(mark)) << "our own later write counts as a change";
    EXPECT_TRUE(clipboard.stillOurs(later));
}

TYPED_TEST_P(ClipboardContract, AnotherProgramsOfferEndsOursAndIsCopiedFormatByFormat)
{
    Clipboard& clipboard = this->rig.clipboard();
    const Clipboard::Mark mark = clipboard.setText(QStringLiteral("ours"));
    this->rig.anotherProgramOffers({{"text/plain", "theirs"}, {"text/html", "<b>theirs</b>"}});
    EXPECT_FALSE(clipboard.stillOurs(mark));
    const ClipboardSnapshot theirs = this->now();
    EXPECT_EQ(theirs.text(), QStringLiteral("theirs"));
    EXPECT_EQ(this->dataOf(theirs, QStringLiteral("text/html")), QByteArray("<b>theirs</b>"));
}

TYPED_TEST_P(ClipboardContract, TellsWhenATargetHasReadItsText)
{
    Clipboard& clipboard = this->rig.clipboard();
    if (!clipboard.reportsReads())
        GTEST_SKIP() << "cannot tell";
    int reads = 0;
    clipboard.setText(QStringLiteral("read me"), Selection::clipboard, [&] { ++reads; });
    this->rig.aTargetReads();
    EXPECT_TRUE(waitUntil([&] { return reads > 0; }, 3000));
}

TYPED_TEST_P(ClipboardContract, PutsASnapshotBackAndAnEmptyOneClears)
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

REGISTER_TYPED_TEST_SUITE_P(KeySourceContract, DeliversEveryPressAndReleaseInOrderByEvdevCode,
                            AClosedSourceDeliversNothingAndCanOpenAgain);
REGISTER_TYPED_TEST_SUITE_P(InputInjectorContract, TellsWhetherAWindowHasTheFocus, SeesAModifierHeldDown,
                            ThePasteChordReachesTheFocusedWindow);
REGISTER_TYPED_TEST_SUITE_P(ClipboardContract, HandsBackTheTextSetAndKnowsItIsStillOurs,
                            AnotherProgramsOfferEndsOursAndIsCopiedFormatByFormat, TellsWhenATargetHasReadItsText,
                            PutsASnapshotBackAndAnEmptyOneClears);

}  // namespace sayvane::test::contract
