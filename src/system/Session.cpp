#include "system/Session.h"

#include <QGuiApplication>

namespace sayvane {

QString Session::describe() const
{
    switch (kind) {
    case Kind::x11:
        return QStringLiteral("x11");
    case Kind::wayland:
        return xwayland ? QStringLiteral("wayland (XWayland)") : QStringLiteral("wayland");
    case Kind::none:
        break;
    }
    return QStringLiteral("none");
}

Session Session::classify(const QString& sessionType, const QString& waylandDisplay, const QString& display,
                          const QString& qtPlatform)
{
    Session session;
    session.qtPlatform = qtPlatform;
    const QString type = sessionType.toLower();
    const bool qtOnWayland = qtPlatform.startsWith(QLatin1String("wayland"));
    if (type == QLatin1String("wayland") || !waylandDisplay.isEmpty() || qtOnWayland) {
        session.kind = Kind::wayland;
        session.xwayland = !display.isEmpty();
    } else if (type == QLatin1String("x11") || !display.isEmpty() || qtPlatform == QLatin1String("xcb")) {
        session.kind = Kind::x11;
    }
    return session;
}

Session Session::detect()
{
    Session session = classify(qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("WAYLAND_DISPLAY"),
                               qEnvironmentVariable("DISPLAY"), qGuiApp ? QGuiApplication::platformName() : QString());
    session.desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    return session;
}

QByteArray Session::windowPlatform()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return {};
    const Session session = classify(qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("WAYLAND_DISPLAY"),
                                     qEnvironmentVariable("DISPLAY"), {});
    if (session.kind != Kind::wayland)
        return {};
    // Without XWayland, native windows (Qt would try the X server on GNOME).
    return session.xwayland ? QByteArrayLiteral("xcb") : QByteArrayLiteral("wayland");
}

}  // namespace sayvane
