// The session rules and the backend choice of the platform layer, without a
// display: what a session is taken for, how SAYVANE_BACKENDS is read, and
// the null backends a session without a display gets.
#include "system/platform/PlatformLoader.h"

#include "core/ManualClock.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

using namespace sayvane;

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
    for (const BackendInfo& info : {services.input->backendInfo(), services.clipboard->backendInfo(),
                                    services.permissions->backendInfo()}) {
        EXPECT_EQ(info.name, QStringLiteral("none"));
        EXPECT_FALSE(info.unavailableReason.isEmpty());
    }
    EXPECT_FALSE(services.input->focusedWindow().exists);
    EXPECT_FALSE(services.permissions->keyboardAccess(false));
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
