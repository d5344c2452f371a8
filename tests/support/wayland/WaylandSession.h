#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include <sys/types.h>

namespace sayvane::test {

enum class Compositor { sway, kwin, mutter, weston };
QString compositorName(Compositor compositor);

// A headless Wayland compositor of a test's own, with its XWayland, a private
// session bus and, on request, the desktop's portal and accessibility bus.
//
// Everything it starts runs in a fresh folder under /tmp, in process groups
// of its own, dies with the test process (parent-death signal), and carries
// SAYVANE_WAYLAND_SESSION=<owner pid>:<folder> in its environment: stop()
// ends every process so marked, and each start() first ends those of
// sessions whose owner is gone (a test that crashed).
//
// sway refuses to run as root, so it runs as the unprivileged user
// "sayvane-wayland" (created on first use) in a runtime folder that user
// owns. Root clients reach it anyway: environment() gives them a runtime
// folder of their own holding a link to sway's socket, and sway's XWayland
// lets root in (xhost +si:localuser:root). runAs() starts a program as that
// user instead.
class WaylandSession {
public:
    enum class Platform { wayland, xcb };

    WaylandSession() = default;
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // Brings the compositor up with XWayland and waits until both accept
    // clients. On failure the session is torn down and skipReason() says why.
    bool start(Compositor compositor);
    void stop();
    bool isRunning() const { return m_running; }
    QString skipReason() const { return m_reason; }
    Compositor compositor() const { return m_compositor; }
    // How long start() took, in milliseconds.
    qint64 startupMs() const { return m_startupMs; }

    // The compositor's socket, in the runtime folder of root clients.
    QString waylandSocket() const { return m_runtimeDir + QLatin1Char('/') + m_waylandDisplay; }
    // XWayland's display (":N"); environment() adds the authority file it needs.
    QString x11Display() const { return m_x11Display; }
    QString busAddress() const { return m_busAddress; }
    // A connection of the test process to the private session bus.
    QDBusConnection bus() const;
    // The folder holding the logs (compositor.log, portal.log, ...).
    QString folder() const { return m_folder; }
    QString log(const QString& name) const;

    // The environment of a child process run as root in this session: the
    // caller's, with the display, bus and runtime variables of the session
    // and QT_QPA_PLATFORM for `platform`.
    QProcessEnvironment environment(Platform platform = Platform::wayland) const;
    // Sets `process` up to run in the session as root (environment(), its own
    // process group, ended with the session and with the test process).
    void prepare(QProcess& process, Platform platform = Platform::wayland) const;
    // The same, as the compositor's own user (sway: "sayvane-wayland"; the
    // others run as root) with that user's runtime folder.
    void runAs(QProcess& process, Platform platform = Platform::wayland) const;

    // Starts xdg-desktop-portal with the desktop's backend (kwin: -kde,
    // mutter: -gnome), once; waits until both own their bus names.
    bool startPortal();
    // Starts the accessibility bus and turns accessibility on, once.
    bool startAccessibility();

    // sway only: runs swaymsg with `arguments`; its standard output.
    QByteArray swayMessage(const QStringList& arguments) const;
    // sway only: the app id (native) or class (XWayland) of the focused
    // window, from sway's tree; empty when nothing is focused.
    QString focusedAppId() const;
    // Gives the keyboard focus to the window with this app id (native) or
    // class (X11): sway through its IPC, KWin through a KWin script. Mutter
    // offers no way: there a new window gets the focus, so open last the
    // window that needs it.
    bool focus(const QString& appId) const;

    // Ends every process that carries the mark of a session whose owner is
    // no longer running, and removes its folder.
    static void sweepOrphans();

private:
    struct Identity {
        uid_t uid = 0;
        gid_t gid = 0;
        bool isRoot() const { return uid == 0; }
    };
    QProcess* launch(const QString& name, const QString& program, const QStringList& arguments,
                     const QProcessEnvironment& environment, const Identity& as);
    void configure(QProcess& process, const Identity& as) const;
    QProcessEnvironment baseEnvironment() const;
    bool startOnce(Compositor compositor);
    bool fail(const QString& reason);
    bool startBus(const QProcessEnvironment& environment);
    bool startSway();
    bool startKwin();
    bool startMutter();
    bool startWeston();
    bool waitForBusName(const QString& name, int timeoutMs);
    bool ensureSwayUser();

    Compositor m_compositor = Compositor::sway;
    bool m_running = false;
    bool m_portal = false;
    bool m_accessibility = false;
    bool m_retry = false;
    QString m_reason;
    qint64 m_startupMs = 0;
    QString m_folder;
    QString m_runtimeDir;
    QString m_compositorRuntimeDir;
    QString m_compositorHome;
    QString m_waylandDisplay;
    QString m_x11Display;
    QString m_xauthority;
    QString m_busAddress;
    QString m_busName;
    QString m_desktop;
    Identity m_compositorUser;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

}  // namespace sayvane::test
