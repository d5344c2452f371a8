// The contracts of tests/system/contract/Contracts.h against the Wayland
// backends, each under the compositor it is made for, brought up once per
// suite: the data-control clipboard under sway and KWin (another program's
// copy made by a real Qt application, reads by wl-paste), and the chord
// injector through wtype under sway (focus from the compositor's window
// list), through the KDE portal under KWin and through the GNOME portal
// under mutter (its consent dialog approved through the accessibility bus),
// with a real text field pasting what the clipboard holds.
#include "support/ScopedEnv.h"
#include "support/TestHome.h"
#include "support/wayland/PortalDialogApprover.h"
#include "support/wayland/SessionClipboard.h"
#include "support/wayland/SessionKeyboard.h"
#include "support/wayland/WaylandSession.h"
#include "support/wayland/WaylandTextField.h"
#include "system/contract/Contracts.h"

#include "core/Clock.h"
#include "system/ChordInjector.h"
#include "system/portal/RemoteDesktopChordSender.h"
#include "system/wayland/DataControlClipboard.h"
#include "system/wayland/ToplevelWatcher.h"
#include "system/wayland/WaylandConnection.h"
#include "system/wayland/WtypeChordSender.h"

#include <QTemporaryDir>

#include <memory>

namespace sayvane::test::contract {
namespace {

using Platform = WaylandSession::Platform;

// What the tests of one suite share: the compositor, a keyboard of the
// test's own (the seat has none without it), and a native text field that
// holds the focus and makes the copies of "another program".
struct Stage {
    WaylandSession session;
    std::unique_ptr<SessionKeyboard> keyboard;
    std::unique_ptr<SessionClipboard> clipboard;
    std::unique_ptr<WaylandTextField> field;
    std::shared_ptr<wayland::WaylandConnection> connection;
    QString problem;

    bool bringUp(Compositor compositor)
    {
        if (!session.start(compositor))
            return fail(session.skipReason());
        keyboard = std::make_unique<SessionKeyboard>(session);
        if (compositor != Compositor::mutter && !keyboard->open())
            return fail(keyboard->error());
        clipboard = std::make_unique<SessionClipboard>(session);
        if (!clipboard->open())
            return fail(clipboard->error());
        connection = wayland::WaylandConnection::open(2000, session.waylandSocket().toUtf8());
        if (!connection)
            return fail(QStringLiteral("no connection to the compositor"));
        return true;
    }
    // Opens the field (a new window takes the focus) and, where the kit
    // types, gives it a key so that Qt has an input serial to copy with.
    bool openField()
    {
        field = std::make_unique<WaylandTextField>();
        if (!field->open(session, Platform::wayland, QStringLiteral("contract-field")))
            return fail(QStringLiteral("the text field did not get the focus"));
        if (session.compositor() != Compositor::mutter) {
            keyboard->type(QStringLiteral("x"));
            if (!field->waitForText(QStringLiteral("x")))
                return fail(QStringLiteral("the text field got no key"));
        }
        return true;
    }
    bool fail(const QString& why)
    {
        problem = why;
        return false;
    }
};

template <typename Rig>
std::unique_ptr<Stage>& stageOf()
{
    static std::unique_ptr<Stage> stage;
    return stage;
}

template <typename Rig>
void bringUpStage(Compositor compositor)
{
    auto& stage = stageOf<Rig>();
    stage = std::make_unique<Stage>();
    if (stage->bringUp(compositor))
        stage->openField();
}

// ------------------------------------------------------------ clipboards

template <Compositor C>
struct DataControlClip {
    static constexpr const char* name = C == Compositor::sway ? "sway" : "kwin";
    // One clipboard for the suite, as the program has one for its life
    // (KWin stops telling a second device of a client about new selections
    // when the first went away right after a write).
    static std::unique_ptr<wayland::DataControlClipboard>& shared()
    {
        static std::unique_ptr<wayland::DataControlClipboard> clipboard;
        return clipboard;
    }
    static void setUpSuite()
    {
        bringUpStage<DataControlClip>(C);
        if (stageOf<DataControlClip>()->connection)
            shared() = std::make_unique<wayland::DataControlClipboard>(stageOf<DataControlClip>()->connection,
                                                                       Clock::system());
    }
    static void tearDownSuite()
    {
        shared().reset();
        stageOf<DataControlClip>().reset();
    }
    static std::string skipReason() { return stageOf<DataControlClip>()->problem.toStdString(); }

    bool usable() { return stage().problem.isEmpty(); }
    Clipboard& clipboard() { return *shared(); }
    // A Qt application copies, in several types.
    void anotherProgramOffers(const QList<QPair<QString, QByteArray>>& formats)
    {
        QMap<QString, QByteArray> contents;
        for (const auto& [format, data] : formats)
            contents.insert(format, data);
        // A copy needs an input event newer than the selection it replaces
        // (ours, set through data-control): a lone Shift gives one.
        const int from = int(stage().field->lines().size());
        ASSERT_TRUE(stage().keyboard->chord({QStringLiteral("Shift_L")}));
        ASSERT_FALSE(stage().field->waitForLine(QStringLiteral("KEY"), 3000, from).isEmpty());
        ASSERT_TRUE(stage().field->offer(contents));
        ASSERT_TRUE(waitUntil([&] { return snapshotOf(clipboard()).text() == QString::fromUtf8(formats[0].second); }));
    }
    // wl-paste reads, while this process serves (it must not wait for it).
    void aTargetReads()
    {
        m_reader = std::make_unique<QProcess>();
        stage().session.prepare(*m_reader);
        m_reader->start(
            QStringLiteral("wl-paste"),
            {QStringLiteral("--no-newline"), QStringLiteral("--type"), QString::fromLatin1(SessionClipboard::kText)});
    }

private:
    static Stage& stage() { return *stageOf<DataControlClip>(); }
    std::unique_ptr<QProcess> m_reader;
};

using Clipboards = ::testing::Types<DataControlClip<Compositor::sway>, DataControlClip<Compositor::kwin>>;
INSTANTIATE_TYPED_TEST_SUITE_P(Wayland, ClipboardContract, Clipboards, RigName);

// ------------------------------------------------------------ input injectors

// The chord injector the program builds under each compositor.
template <Compositor C>
struct ChordInput {
    static constexpr const char* name = C == Compositor::sway ? "sway" : C == Compositor::kwin ? "kwin" : "mutter";

    struct Parts {
        std::unique_ptr<ScopedEnv> display;
        std::unique_ptr<QTemporaryDir> state;
        std::unique_ptr<ChordInjector> injector;
    };
    static Parts& parts()
    {
        static Parts parts;
        return parts;
    }

    static void setUpSuite()
    {
        auto& stage = stageOf<ChordInput>();
        stage = std::make_unique<Stage>();
        if (!stage->bringUp(C))
            return;
        ChordInjector::Parts made;
        if constexpr (C == Compositor::sway) {
            if (!stage->openField())
                return;
            // wtype finds the compositor the way the program's children do.
            parts().display = std::make_unique<ScopedEnv>("WAYLAND_DISPLAY", stage->session.waylandSocket().toUtf8());
            made.senders.push_back(std::make_unique<wayland::WtypeChordSender>(
                wayland::WtypeChordSender::findProgram(), wayland::WtypeChordSender::isOffered(*stage->connection),
                Clock::system()));
            auto watcher = std::make_shared<wayland::ToplevelWatcher>(stage->connection);
            made.focus = [watcher] { return watcher->focus({}); };
            made.focusSource = QStringLiteral("the window list");
        } else {
            if (!stage->session.startPortal()) {
                stage->fail(QStringLiteral("the portal did not start"));
                return;
            }
            PortalDialogApprover approver(stage->session);
            if (C == Compositor::mutter && !approver.start())
                return void(stage->fail(approver.error()));
            // mutter gives the focus to the newest window: the field last.
            if (!stage->openField())
                return;
            parts().state = std::make_unique<QTemporaryDir>();
            const QDBusConnection bus = stage->session.bus();
            const auto offer = portal::RemoteDesktopChordSender::probe(bus, 5000);
            if (!offer.keyboard)
                return void(stage->fail(offer.reason));
            auto sender = std::make_unique<portal::RemoteDesktopChordSender>(
                bus, offer.version, parts().state->filePath(QStringLiteral("token")), Clock::system());
            portal::RemoteDesktopChordSender* portal = sender.get();
            made.senders.push_back(std::move(sender));
            if (!waitUntil([portal] { return portal->ready() || !portal->backendInfo().isAvailable(); }, 20000)
                || !portal->ready())
                return void(stage->fail(QStringLiteral("no remote-control session: ") + portal->notReadyReason()
                                        + QStringLiteral("\n") + stage->session.log(QStringLiteral("portal-backend"))));
            if (C == Compositor::mutter && !approver.wait())
                return void(stage->fail(approver.error()));
        }
        parts().injector = std::make_unique<ChordInjector>(std::move(made));
    }
    static void tearDownSuite()
    {
        parts().injector.reset();
        parts().display.reset();
        parts().state.reset();
        stageOf<ChordInput>().reset();
    }
    static std::string skipReason() { return stageOf<ChordInput>()->problem.toStdString(); }

    bool usable() { return stage().problem.isEmpty() && parts().injector; }
    InputInjector& injector() { return *parts().injector; }
    // sway: a window has the focus while the field is open.
    void focus(bool onAWindow)
    {
        Stage& s = stage();
        if (!onAWindow) {
            s.field.reset();
        } else if (!s.field) {
            ASSERT_TRUE(s.openField()) << s.problem.toStdString();
        }
    }
    void holdModifier(bool) {}
    void offer(const QString& text)
    {
        ASSERT_TRUE(stage().clipboard->setText(text)) << stage().clipboard->error().toStdString();
    }
    // The field pasted what the clipboard offered (after what it held).
    bool chordReachedTheFocusedWindow(const QString& offered)
    {
        const bool pasted = waitUntil([&] { return stage().field->text().endsWith(offered); }, 5000);
        EXPECT_TRUE(pasted) << "the field holds: " << stage().field->text().toStdString();
        return pasted;
    }

private:
    static Stage& stage() { return *stageOf<ChordInput>(); }
};

using InputInjectors =
    ::testing::Types<ChordInput<Compositor::sway>, ChordInput<Compositor::kwin>, ChordInput<Compositor::mutter>>;
INSTANTIATE_TYPED_TEST_SUITE_P(Wayland, InputInjectorContract, InputInjectors, RigName);

}  // namespace

// No Wayland key source besides evdev, whose contract runs elsewhere.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeySourceContract);

}  // namespace sayvane::test::contract
