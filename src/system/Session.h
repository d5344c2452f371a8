#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sayvane {

// The desktop session Sayvane runs in, detected once at start-up from
// XDG_SESSION_TYPE, WAYLAND_DISPLAY, DISPLAY and the platform plugin Qt runs
// on, so that a program running on XWayland still knows it is in a Wayland
// session. The platform layer is the only place that asks these questions.
struct Session {
    enum class Kind { x11, wayland, none };

    Kind kind = Kind::none;
    // A Wayland session with an X server for X11 clients (XWayland).
    bool xwayland = false;
    // The Qt platform plugin in use ("xcb", "wayland", "offscreen", ...;
    // empty before the application object exists).
    QString qtPlatform;
    // XDG_CURRENT_DESKTOP: "GNOME", "KDE", "sway", "ubuntu:GNOME", ...
    QString desktop;

    // The Qt platform draws into real windows of the X display.
    bool qtOnX11() const { return qtPlatform == QLatin1String("xcb"); }
    // The Qt platform only renders into memory (tests, --check without a display).
    bool qtOffscreen() const
    {
        return qtPlatform == QLatin1String("offscreen") || qtPlatform == QLatin1String("minimal");
    }
    // An X display is there to talk to (an X11 session, or XWayland).
    bool hasX11Display() const { return kind == Kind::x11 || xwayland; }

    // The desktop is GNOME (or a flavour of it).
    bool isGnome() const
    {
        return desktop.split(QLatin1Char(':')).contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
    }

    // "x11", "wayland", "wayland (XWayland)" or "none".
    QString describe() const;

    // The Qt platform Sayvane's windows should use, chosen before the
    // application object exists. In a Wayland session "xcb" (XWayland) when
    // it has an X server, where a native window cannot stay out of the way
    // (a tool window takes the focus) and has no layer shell, "wayland"
    // when it has none. Empty elsewhere, and when the user chose a platform
    // (QT_QPA_PLATFORM): Qt chooses.
    static QByteArray windowPlatform();

    // From the environment of this process and Qt's platform name.
    static Session detect();
    // The rules of detect() over given values.
    static Session classify(const QString& sessionType, const QString& waylandDisplay, const QString& display,
                            const QString& qtPlatform);
};

}  // namespace sayvane
