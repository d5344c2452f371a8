// The session rules and the backend choice of the platform layer, without a
// display: what a session is taken for, how SAYVANE_BACKENDS is read, and
// the null backends a session without a display gets.
#include "platform/PlatformLoader.h"

#include "core/ManualClock.h"
#include "support/ScopedEnv.h"
#include "support/TestHome.h"
#include "support/evdev/PipeKeyboard.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sayvane;
using sayvane::test::PipeKeyboard;
using sayvane::test::ScopedEnv;

namespace {

TEST(Session, IsTakenFromTheSessionTypeTheDisplaysAndQtsPlatform)
{
    using Kind = Session::Kind;
    struct Case {
        const char* type;
        const char* wayland;
        const char* display;
        const char* qt;
        Kind kind;
        bool xwayland;
        const char* described;
    };
    const Case cases[] = {
        {"x11", "", ":0", "xcb", Kind::x11, false, "x11"},
        {"", "", ":1", "xcb", Kind::x11, false, "x11"},
        // A program on XWayland still knows it is in a Wayland session.
        {"wayland", "wayland-0", ":0", "xcb", Kind::wayland, true, "wayland (XWayland)"},
        {"", "wayland-1", "", "wayland", Kind::wayland, false, "wayland"},
        {"", "", "", "wayland-egl", Kind::wayland, false, "wayland"},
        {"WAYLAND", "", "", "offscreen", Kind::wayland, false, "wayland"},
        {"tty", "", "", "offscreen", Kind::none, false, "none"},
        {"", "", "", "", Kind::none, false, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "|" + c.wayland + "|" + c.display + "|" + c.qt);
        const Session session = Session::classify(QString::fromLatin1(c.type), QString::fromLatin1(c.wayland),
                                                  QString::fromLatin1(c.display), QString::fromLatin1(c.qt));
        EXPECT_EQ(session.kind, c.kind);
        EXPECT_EQ(session.xwayland, c.xwayland);
        EXPECT_EQ(session.describe(), QString::fromLatin1(c.described));
    }
}

TEST(Session, WindowsGoToXWaylandUnderWaylandUnlessTheUserChoseAPlatform)
{
    struct Case {
        const char* type;
        const char* wayland;
        const char* display;
        const char* chosen;
        const char* platform;
    };
    const Case cases[] = {
        {"wayland", "wayland-0", ":0", "", "xcb"},
        {"", "wayland-1", ":1", "", "xcb"},
        {"wayland", "wayland-0", "", "", "wayland"},
        {"wayland", "wayland-0", ":0", "wayland", ""},
        {"x11", "", ":0", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "|" + c.wayland + "|" + c.display + "|" + c.chosen);
        ScopedEnv type("XDG_SESSION_TYPE", c.type), wayland("WAYLAND_DISPLAY", c.wayland),
            display("DISPLAY", c.display), chosen("QT_QPA_PLATFORM", c.chosen);
        EXPECT_EQ(Session::windowPlatform(), QByteArray(c.platform));
    }
}

TEST(PlatformLoader, UnderWaylandTheKeysComeFromTheReadableKeyboardsOrOnlyFromTheTrigger)
{
    QTemporaryDir folder;
    ScopedEnv input("SAYVANE_INPUT_DIR", folder.path().toLocal8Bit());
    ManualClock clock;
    const Session wayland =
        Session::classify(QStringLiteral("wayland"), QStringLiteral("wayland-1"), {}, QStringLiteral("offscreen"));

    // No keyboard may be read: the trigger only, and keyboard access says
    // how to get it.
    PlatformServices services = PlatformLoader::load(wayland, clock, {});
    EXPECT_EQ(services.keys.name, QStringLiteral("trigger"));
    EXPECT_TRUE(services.keys.isAvailable());
    EXPECT_TRUE(services.keys.note.contains(QStringLiteral("sayvane --press"))) << services.keys.note.toStdString();
    EXPECT_EQ(services.permissions->backendInfo().name, QStringLiteral("evdev"));
    EXPECT_FALSE(services.permissions->keyboardAccess());
    EXPECT_TRUE(services.permissions->howToGrant().contains(QStringLiteral("“input” group")));

    // Access that comes later is used by the same services.
    PipeKeyboard keyboard(folder.path(), QStringLiteral("event0"));
    EXPECT_TRUE(services.permissions->keyboardAccess());
    EXPECT_TRUE(services.makeKeySource()->open());

    services = PlatformLoader::load(wayland, clock, {});
    // A keyboard that may be read keeps giving the keys chosen in Settings.
    EXPECT_EQ(services.keys.describe(), QStringLiteral("evdev (1 keyboard in %1)").arg(folder.path()));

    // Forced by name, evdev is used in any session.
    const Session none = Session::classify({}, {}, {}, QStringLiteral("offscreen"));
    EXPECT_EQ(PlatformLoader::load(none, clock, QStringLiteral("keys=evdev")).keys.name, QStringLiteral("evdev"));
    EXPECT_EQ(PlatformLoader::load(none, clock, {}).keys.name, QStringLiteral("none"));

    // Windows on native Wayland get no pill.
    const Session native =
        Session::classify(QStringLiteral("wayland"), QStringLiteral("wayland-1"), {}, QStringLiteral("wayland"));
    const BackendInfo pill = PlatformLoader::load(native, clock, {}).pill->backendInfo();
    EXPECT_EQ(pill.name, QStringLiteral("none"));
    EXPECT_TRUE(pill.unavailableReason.contains(QStringLiteral("XWayland")));
}

TEST(PlatformLoader, UnderWaylandThePasteKeysNeedASenderAndTheReasonSaysHowToGetOne)
{
    ManualClock clock;
    QTemporaryDir folder;
    ScopedEnv noCompositor("WAYLAND_DISPLAY", folder.filePath(QStringLiteral("no-compositor")).toLocal8Bit());
    const Session wayland =
        Session::classify(QStringLiteral("wayland"), QStringLiteral("no-compositor"), {}, QStringLiteral("offscreen"));
    EXPECT_EQ(PlatformLoader::load(wayland, clock, {}).input->backendInfo().describe(),
              QStringLiteral("none — the Wayland compositor cannot be reached"));

    // A sender asked for by name: the kernel's virtual keyboard, here a
    // named pipe in place of /dev/uinput.
    PipeKeyboard node(folder.path(), QStringLiteral("uinput"));
    {
        ScopedEnv path("SAYVANE_UINPUT_NODE", node.path().toLocal8Bit());
        const PlatformServices services = PlatformLoader::load(wayland, clock, QStringLiteral("paste=uinput"));
        EXPECT_EQ(services.input->backendInfo().name, QStringLiteral("uinput"));
        EXPECT_TRUE(services.input->backendInfo().isAvailable());
        EXPECT_FALSE(services.input->capabilities().queryFocus) << "no window list here: every window counts";
    }
    ScopedEnv missing("SAYVANE_UINPUT_NODE", folder.filePath(QStringLiteral("missing")).toLocal8Bit());
    const BackendInfo none = PlatformLoader::load(wayland, clock, QStringLiteral("paste=uinput")).input->backendInfo();
    EXPECT_EQ(none.name, QStringLiteral("none"));
    for (const QString& part : {QStringLiteral("uinput: ") + folder.filePath(QStringLiteral("missing"))
                                    + QStringLiteral(" cannot be written"),
                                QStringLiteral("install “wtype”"), QStringLiteral("allow remote control when asked")})
        EXPECT_TRUE(none.unavailableReason.contains(part)) << part.toStdString() << "\n"
                                                           << none.unavailableReason.toStdString();

    // The clipboard through data-control needs a compositor to talk to.
    const Session noWayland = Session::classify({}, {}, {}, QStringLiteral("offscreen"));
    EXPECT_EQ(PlatformLoader::load(noWayland, clock, QStringLiteral("clipboard=data-control"))
                  .clipboard->backendInfo()
                  .describe(),
              QStringLiteral("none — no Wayland compositor to talk to here"));
}

TEST(PlatformLoader, ReadsOneBackendPerServiceFromTheOverrides)
{
    const auto map = PlatformLoader::parseOverrides(QStringLiteral(" keys=none, pill = standard,,audio=,bogus"));
    EXPECT_EQ(map.value(QStringLiteral("keys")), QStringLiteral("none"));
    EXPECT_EQ(map.value(QStringLiteral("pill")), QStringLiteral("standard"));
    EXPECT_TRUE(map.contains(QStringLiteral("audio")));
    EXPECT_EQ(map.value(QStringLiteral("audio")), QString());
    EXPECT_TRUE(map.contains(QStringLiteral("bogus")));
}

TEST(PlatformLoader, ASessionWithoutADisplayGetsNullBackendsThatSayWhy)
{
    ManualClock clock;
    const Session none = Session::classify({}, {}, {}, QStringLiteral("offscreen"));
    const PlatformServices services =
        PlatformLoader::load(none, clock, QStringLiteral("sleep=none,audio=sonar,pill=standard,notices=window"));

    EXPECT_EQ(services.keys.name, QStringLiteral("none"));
    EXPECT_FALSE(services.keys.isAvailable());
    EXPECT_FALSE(services.makeKeySource()->open());
    for (const BackendInfo& info :
         {services.input->backendInfo(), services.clipboard->backendInfo(), services.permissions->backendInfo()}) {
        EXPECT_EQ(info.name, QStringLiteral("none"));
        EXPECT_FALSE(info.unavailableReason.isEmpty());
    }
    EXPECT_FALSE(services.input->focusedWindow().exists);
    EXPECT_FALSE(services.permissions->keyboardAccess());
    // Asked for by name, the standard pill is there even on an in-memory platform.
    EXPECT_EQ(services.pill->backendInfo().name, QStringLiteral("standard"));
    EXPECT_EQ(services.sleep->backendInfo().unavailableReason, QStringLiteral("turned off by SAYVANE_BACKENDS"));
    EXPECT_EQ(services.audio->backendInfo().unavailableReason,
              QStringLiteral("no backend named “sonar” for this service"));
    EXPECT_EQ(services.notifier->backendInfo().unavailableReason, QStringLiteral("no screen to show notices on"));

    const QStringList lines = services.describe();
    EXPECT_EQ(lines.first(), QStringLiteral("session: none"));
    EXPECT_EQ(lines.filter(QStringLiteral("sleep: none — turned off by SAYVANE_BACKENDS")).size(), 1);
    EXPECT_EQ(lines.size(), 9);
}

}  // namespace
