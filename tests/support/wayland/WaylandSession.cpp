#include "support/wayland/WaylandSession.h"

#include "support/Processes.h"
#include "support/TestFiles.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sayvane::test {

namespace {

const QByteArray kMark = QByteArrayLiteral("SAYVANE_WAYLAND_SESSION");
const char kSwayUser[] = "sayvane-wayland";
const QString kFolderPrefix = QStringLiteral("sayvane-wayland.");
// Every compositor but sway gets a private runtime folder, so one fixed
// socket name never collides.
const QString kSocketName = QStringLiteral("wayland-sayvane");
constexpr int kStartTimeoutMs = 20000;
constexpr int kXWaylandTimeoutMs = 6000;

// The value of the session mark in a process's environment, or empty.
QByteArray markOf(const QString& pid)
{
    QFile file(QStringLiteral("/proc/") + pid + QStringLiteral("/environ"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray prefix = kMark + '=';
    for (const QByteArray& entry : file.readAll().split('\0')) {
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size());
    }
    return QByteArray();
}

struct MarkedProcess {
    pid_t pid;
    qint64 owner;
    QString folder;
};

std::vector<MarkedProcess> markedProcesses()
{
    std::vector<MarkedProcess> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number || pid == getpid())
            continue;
        const QByteArray mark = markOf(entry);
        const qsizetype colon = mark.indexOf(':');
        if (colon > 0)
            found.push_back({pid, mark.left(colon).toLongLong(), QString::fromUtf8(mark.mid(colon + 1))});
    }
    return found;
}

void signalAll(const std::vector<pid_t>& pids, int signal)
{
    for (pid_t pid : pids)
        ::kill(pid, signal);
}

// Checks `done` every 10 ms until it holds or `timeoutMs` passes: what
// starts up needs nothing from the caller's event loop, and a tighter loop
// only takes time from it on a small machine.
bool pollUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

// Waits (without an event loop: daemons need none from us) until every
// process has ended or `timeoutMs` passes.
void waitForEnd(const std::vector<pid_t>& pids, int timeoutMs)
{
    pollUntil([&] { return std::none_of(pids.begin(), pids.end(), [](pid_t pid) { return processAlive(pid); }); },
              timeoutMs);
}

// Ends the marked processes `which` selects: politely, then for sure.
void endMarkedProcesses(const std::function<bool(const MarkedProcess&)>& which)
{
    std::vector<pid_t> pids;
    for (const MarkedProcess& process : markedProcesses()) {
        if (which(process))
            pids.push_back(process.pid);
    }
    signalAll(pids, SIGTERM);
    waitForEnd(pids, 1000);
    signalAll(pids, SIGKILL);
}

// The program a D-Bus service file starts, e.g. the portal backends, whose
// folder differs between architectures.
QString serviceProgram(const QString& service)
{
    QFile file(QStringLiteral("/usr/share/dbus-1/services/") + service + QStringLiteral(".service"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5).trimmed()).section(QLatin1Char(' '), 0, 0);
    }
    return QString();
}

// The first file in `folder` whose name matches `pattern` (wildcards).
QString findFile(const QString& folder, const QString& pattern, QDir::Filters filters = QDir::Files)
{
    const QStringList names = QDir(folder).entryList({pattern}, filters | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!name.endsWith(QStringLiteral(".lock")))
            return folder + QLatin1Char('/') + name;
    }
    return QString();
}

std::atomic<int> g_sessionCount{0};

}  // namespace

QString compositorName(Compositor compositor)
{
    switch (compositor) {
    case Compositor::sway:
        return QStringLiteral("sway");
    case Compositor::kwin:
        return QStringLiteral("kwin");
    case Compositor::mutter:
        return QStringLiteral("mutter");
    case Compositor::weston:
        return QStringLiteral("weston");
    }
    return QString();
}

WaylandSession::~WaylandSession() { stop(); }

bool WaylandSession::fail(const QString& reason)
{
    m_reason = compositorName(m_compositor) + QStringLiteral(": ") + reason;
    stop();
    return false;
}

QString WaylandSession::log(const QString& name) const
{
    return QString::fromUtf8(readFile(m_folder + QLatin1Char('/') + name + QStringLiteral(".log")));
}

bool WaylandSession::start(Compositor compositor)
{
    QElapsedTimer timer;
    timer.start();
    sweepOrphans();
    // On a heavily loaded machine sway's XWayland has been seen never to
    // report ready (the SIGUSR1 hand-shake between XWayland and wlroots went
    // astray); a fresh sway then came up.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_retry = false;
        if (startOnce(compositor)) {
            m_startupMs = timer.elapsed();
            return true;
        }
        if (!m_retry)
            return false;
        std::fprintf(stderr, "wayland session: %s's XWayland did not come up, starting it again\n",
                     qPrintable(compositorName(compositor)));
    }
    return false;
}

bool WaylandSession::startOnce(Compositor compositor)
{
    stop();
    m_compositor = compositor;
    m_reason.clear();

    // 0711: sway's user must reach its folders inside, but not list them.
    QByteArray templ =
        QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + kFolderPrefix + QStringLiteral("XXXXXX"));
    if (!mkdtemp(templ.data()))
        return fail(QStringLiteral("cannot create a session folder"));
    m_folder = QFile::decodeName(templ);
    ::chmod(templ.constData(), 0711);
    writeFile(m_folder + QStringLiteral("/owner"), QByteArray::number(qint64(getpid())), 0600);
    m_runtimeDir = m_folder + QStringLiteral("/run");
    m_compositorRuntimeDir = m_runtimeDir;
    m_compositorHome = m_folder + QStringLiteral("/home");
    QDir().mkpath(m_compositorHome);
    ::mkdir(QFile::encodeName(m_runtimeDir).constData(), 0700);
    m_busName = QStringLiteral("sayvane-wayland-session-%1").arg(++g_sessionCount);
    m_running = true;

    bool started = false;
    switch (compositor) {
    case Compositor::sway:
        started = startSway();
        break;
    case Compositor::kwin:
        started = startKwin();
        break;
    case Compositor::mutter:
        started = startMutter();
        break;
    case Compositor::weston:
        started = startWeston();
        break;
    }
    if (!started)
        return false;
    // Services the bus starts from now on see the whole session.
    QDBusMessage update = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    QMap<QString, QString> variables = {{QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay},
                                        {QStringLiteral("DISPLAY"), m_x11Display},
                                        {QStringLiteral("XAUTHORITY"), m_xauthority}};
    qDBusRegisterMetaType<QMap<QString, QString>>();
    update << QVariant::fromValue(variables);
    bus().call(update);
    return true;
}

void WaylandSession::configure(QProcess& process, const Identity& as) const
{
    const uid_t uid = as.uid;
    const gid_t gid = as.gid;
    const bool switchUser = as.uid != geteuid();
    // After fork, before exec: only async-signal-safe calls.
    process.setChildProcessModifier([uid, gid, switchUser] {
        ::setsid();
        if (switchUser && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(127);
        // Set after the user change, which clears it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
}

QProcess* WaylandSession::launch(const QString& name, const QString& program, const QStringList& arguments,
                                 const QProcessEnvironment& environment, const Identity& as)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(m_folder);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(m_folder + QLatin1Char('/') + name + QStringLiteral(".log"));
    configure(*process, as);
    process->start();
    if (!process->waitForStarted(5000))
        return nullptr;
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

QProcessEnvironment WaylandSession::baseEnvironment() const
{
    QProcessEnvironment environment;
    const QString home = m_compositorHome;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_compositorRuntimeDir);
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    if (!m_desktop.isEmpty())
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), m_desktop);
    if (!m_busAddress.isEmpty())
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    if (!m_waylandDisplay.isEmpty())
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
    if (!m_x11Display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), m_x11Display);
    if (!m_xauthority.isEmpty())
        environment.insert(QStringLiteral("XAUTHORITY"), m_xauthority);
    environment.insert(QString::fromLatin1(kMark), QStringLiteral("%1:%2").arg(getpid()).arg(m_folder));
    return environment;
}

QProcessEnvironment WaylandSession::environment(Platform platform) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY", "XAUTHORITY", "SWAYSOCK", "XDG_CURRENT_DESKTOP",
          "XDG_SESSION_DESKTOP", "QT_QPA_PLATFORM", "GDK_BACKEND", "HYPRLAND_INSTANCE_SIGNATURE"})
        environment.remove(QString::fromLatin1(name));
    const QProcessEnvironment session = baseEnvironment();
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "DBUS_SESSION_BUS_ADDRESS",
                             "WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY"}) {
        const QString key = QString::fromLatin1(name);
        if (session.contains(key))
            environment.insert(key, session.value(key));
    }
    environment.insert(QString::fromLatin1(kMark), session.value(QString::fromLatin1(kMark)));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       platform == Platform::wayland ? QStringLiteral("wayland") : QStringLiteral("xcb"));
    if (m_compositor == Compositor::sway) {
        const QString ipc = findFile(m_compositorRuntimeDir, QStringLiteral("sway-ipc.*.sock"));
        if (!ipc.isEmpty())
            environment.insert(QStringLiteral("SWAYSOCK"), ipc);
    }
    return environment;
}

void WaylandSession::prepare(QProcess& process, Platform platform) const
{
    process.setProcessEnvironment(environment(platform));
    configure(process, Identity{geteuid(), getegid()});
}

void WaylandSession::runAs(QProcess& process, Platform platform) const
{
    QProcessEnvironment environment = this->environment(platform);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_compositorRuntimeDir);
    environment.insert(QStringLiteral("HOME"), m_compositorHome);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    configure(process, m_compositorUser);
}

QDBusConnection WaylandSession::bus() const
{
    if (m_busAddress.isEmpty())
        return QDBusConnection(QString());
    return QDBusConnection::connectToBus(m_busAddress, m_busName);
}

bool WaylandSession::startBus(const QProcessEnvironment& environment)
{
    // A bus of the session's own, which can start only the services listed
    // here: the permission store the portal keeps grants in and the
    // accessibility bus. (The document portal would mount a FUSE file
    // system that outlives a killed session.)
    const QString services = m_folder + QStringLiteral("/services");
    QDir().mkpath(services);
    for (const QString& name :
         {QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("org.a11y.Bus")}) {
        QFile::copy(QStringLiteral("/usr/share/dbus-1/services/") + name + QStringLiteral(".service"),
                    services + QLatin1Char('/') + name + QStringLiteral(".service"));
    }
    const QString socket = m_folder + QStringLiteral("/bus");
    const QString config =
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>session</type>\n"
                       "  <listen>unix:path=%1</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <servicedir>%2</servicedir>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n")
            .arg(socket, services);
    const QString configFile = m_folder + QStringLiteral("/bus.conf");
    writeFile(configFile, config.toUtf8(), 0600);
    if (!launch(QStringLiteral("dbus"), QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + configFile, QStringLiteral("--nofork")}, environment,
                Identity{geteuid(), getegid()}))
        return fail(QStringLiteral("dbus-daemon did not start"));
    m_busAddress = QStringLiteral("unix:path=") + socket;
    if (!pollUntil([&] { return QFileInfo(socket).exists(); }, 5000)) {
        m_busAddress.clear();
        return fail(QStringLiteral("the session bus did not come up: ") + log(QStringLiteral("dbus")));
    }
    return true;
}

bool WaylandSession::waitForBusName(const QString& name, int timeoutMs)
{
    QDBusConnection connection = bus();
    return pollUntil(
        [&] {
            QDBusReply<bool> owned = connection.interface()->isServiceRegistered(name);
            return owned.isValid() && owned.value();
        },
        timeoutMs);
}

bool WaylandSession::ensureSwayUser()
{
    if (geteuid() != 0) {
        // Not root: sway runs as the caller.
        m_compositorUser = Identity{geteuid(), getegid()};
        return true;
    }
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (const passwd* user = getpwnam(kSwayUser)) {
            m_compositorUser = Identity{user->pw_uid, user->pw_gid};
            return true;
        }
        // Exits 9 when someone else created it meanwhile, 10 while another
        // useradd holds the lock on the user database.
        QProcess useradd;
        useradd.start(QStringLiteral("useradd"),
                      {QStringLiteral("--system"), QStringLiteral("--user-group"), QStringLiteral("--no-create-home"),
                       QStringLiteral("--home-dir"), QStringLiteral("/nonexistent"), QStringLiteral("--shell"),
                       QStringLiteral("/usr/sbin/nologin"), QString::fromLatin1(kSwayUser)});
        if (!useradd.waitForFinished(10000))
            return false;
        if (useradd.exitCode() != 0 && useradd.exitCode() != 9 && useradd.exitCode() != 10) {
            m_reason = QString::fromUtf8(useradd.readAllStandardError());
            return false;
        }
        if (useradd.exitCode() == 10)
            QThread::msleep(100);
    }
    return false;
}

bool WaylandSession::startSway()
{
    if (QStandardPaths::findExecutable(QStringLiteral("sway")).isEmpty())
        return fail(QStringLiteral("sway is not installed"));
    if (!ensureSwayUser())
        return fail(QStringLiteral("cannot create the user %1 for sway: %2").arg(QLatin1String(kSwayUser), m_reason));
    m_desktop = QStringLiteral("sway");
    if (!startBus(baseEnvironment()))
        return false;

    // The user's runtime folder and home, which it must own.
    m_compositorRuntimeDir = m_folder + QStringLiteral("/sway-run");
    m_compositorHome = m_folder + QStringLiteral("/sway-home");
    for (const QString& folder : {m_compositorRuntimeDir, m_compositorHome}) {
        const QByteArray path = QFile::encodeName(folder);
        if (::mkdir(path.constData(), 0700) != 0
            || ::chown(path.constData(), m_compositorUser.uid, m_compositorUser.gid) != 0)
            return fail(QStringLiteral("cannot prepare ") + folder);
    }
    const bool xwayland = !QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty();
    const QString config = m_folder + QStringLiteral("/sway.config");
    writeFile(config,
              QByteArrayLiteral("# The test session's sway: no bar, XWayland, activation focuses.\n")
                  + (xwayland ? "xwayland enable\n" : "xwayland disable\n") + "focus_on_window_activation focus\n",
              0644);

    QProcessEnvironment environment = baseEnvironment();
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));  // root's bus; sway needs none
    if (!launch(QStringLiteral("compositor"), QStringLiteral("sway"), {QStringLiteral("-c"), config}, environment,
                m_compositorUser))
        return fail(QStringLiteral("sway did not start"));

    // Its socket name is whatever libwayland picked (often wayland-1).
    QString socket, ipc;
    if (!pollUntil(
            [&] {
                socket = findFile(m_compositorRuntimeDir, QStringLiteral("wayland-*"), QDir::System);
                ipc = findFile(m_compositorRuntimeDir, QStringLiteral("sway-ipc.*.sock"), QDir::System);
                return !socket.isEmpty() && !ipc.isEmpty();
            },
            kStartTimeoutMs))
        return fail(QStringLiteral("no socket appeared: ") + log(QStringLiteral("compositor")));
    m_waylandDisplay = QFileInfo(socket).fileName();
    QFile::link(socket, waylandSocket());

    // sway's exec runs a command with sway's own environment: it reports the
    // XWayland display (starting XWayland, which sway starts on first use)
    // and lets root's X clients in.
    const QString ready = m_compositorHome + QStringLiteral("/ready");
    const QString script = m_folder + QStringLiteral("/sway-ready.sh");
    writeFile(script,
              QByteArrayLiteral("#!/bin/sh\n"
                                "exec 2>\"$1.log\"\n"
                                "if [ -n \"$DISPLAY\" ]; then xhost +si:localuser:root >/dev/null || exit 1; fi\n"
                                "printf '%s\\n' \"$DISPLAY\" > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\n"),
              0755);
    swayMessage({QStringLiteral("exec"), script + QLatin1Char(' ') + ready});
    if (!pollUntil([&] { return QFileInfo::exists(ready); }, kXWaylandTimeoutMs)) {
        m_retry = true;
        return fail(QStringLiteral("XWayland did not come up: ")
                    + QString::fromUtf8(readFile(ready + QStringLiteral(".log"))) + log(QStringLiteral("compositor")));
    }
    m_x11Display = QString::fromUtf8(readFile(ready).trimmed());
    return true;
}

bool WaylandSession::startKwin()
{
    // The packaged binary carries a file capability that this sandbox
    // refuses to execute; a copy has none.
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    if (installed.isEmpty())
        return fail(QStringLiteral("kwin_wayland is not installed"));
    m_desktop = QStringLiteral("KDE");
    m_waylandDisplay = kSocketName;
    const QString binary = m_folder + QStringLiteral("/bin/kwin_wayland");
    QDir().mkpath(m_folder + QStringLiteral("/bin"));
    if (!QFile::copy(installed, binary))
        return fail(QStringLiteral("cannot copy kwin_wayland"));
    QProcessEnvironment environment = baseEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    if (!startBus(environment))
        return false;

    // KWin starts the programs named on its command line once the session
    // (and XWayland) is up, with the session's environment.
    const QString ready = m_folder + QStringLiteral("/kwin.env");
    const QString script = m_folder + QStringLiteral("/kwin-ready.sh");
    writeFile(script, QStringLiteral("#!/bin/sh\nenv > %1.tmp && mv %1.tmp %1\n").arg(ready).toUtf8(), 0700);
    // No key repeat, as for mutter: the portal's key presses and releases
    // are separate calls, and a late release must not repeat the key.
    QDir().mkpath(m_compositorHome + QStringLiteral("/.config"));
    if (!writeFile(m_compositorHome + QStringLiteral("/.config/kcminputrc"), "[Keyboard]\nKeyRepeat=nothing\n"))
        return fail(QStringLiteral("cannot write KWin's settings"));
    environment = baseEnvironment();
    environment.insert(QStringLiteral("KWIN_WAYLAND_NO_PERMISSION_CHECKS"), QStringLiteral("1"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (!launch(QStringLiteral("compositor"), binary,
                {QStringLiteral("--virtual"), QStringLiteral("--xwayland"), QStringLiteral("--socket"), kSocketName,
                 QStringLiteral("--width"), QStringLiteral("1280"), QStringLiteral("--height"), QStringLiteral("800"),
                 script},
                environment, Identity{geteuid(), getegid()}))
        return fail(QStringLiteral("kwin_wayland did not start"));
    if (!pollUntil([&] { return QFileInfo::exists(ready); }, kStartTimeoutMs))
        return fail(QStringLiteral("KWin did not come up: ") + log(QStringLiteral("compositor")));
    for (const QString& line : QString::fromUtf8(readFile(ready)).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("DISPLAY=")))
            m_x11Display = line.mid(8);
        else if (line.startsWith(QStringLiteral("XAUTHORITY=")))
            m_xauthority = line.mid(11);
    }
    if (m_x11Display.isEmpty())
        return fail(QStringLiteral("KWin started no XWayland: ") + log(QStringLiteral("compositor")));
    return true;
}

bool WaylandSession::startMutter()
{
    if (QStandardPaths::findExecutable(QStringLiteral("mutter")).isEmpty())
        return fail(QStringLiteral("mutter is not installed"));
    m_desktop = QStringLiteral("GNOME");
    m_waylandDisplay = kSocketName;
    QProcessEnvironment environment = baseEnvironment();
    environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    if (!startBus(environment))
        return false;
    environment = baseEnvironment();
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // No key repeat: the kit's key presses and releases are separate calls
    // over the bus, and on a busy machine a release that comes later than
    // the repeat delay made the focused client repeat the key itself
    // ("hhhhhello"). mutter reads it from GSettings, here a key file.
    QDir().mkpath(m_compositorHome + QStringLiteral("/.config/glib-2.0/settings"));
    if (!writeFile(m_compositorHome + QStringLiteral("/.config/glib-2.0/settings/keyfile"),
                   "[org/gnome/desktop/peripherals/keyboard]\nrepeat=false\n"))
        return fail(QStringLiteral("cannot write mutter's settings"));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    if (!launch(QStringLiteral("compositor"), QStringLiteral("mutter"),
                {QStringLiteral("--headless"), QStringLiteral("--wayland"),
                 QStringLiteral("--wayland-display=") + kSocketName, QStringLiteral("--virtual-monitor"),
                 QStringLiteral("1280x800")},
                environment, Identity{geteuid(), getegid()}))
        return fail(QStringLiteral("mutter did not start"));
    const QRegularExpression display(QStringLiteral("Using public X11 display (:\\d+)"));
    if (!pollUntil([&] { return display.match(log(QStringLiteral("compositor"))).hasMatch(); }, kStartTimeoutMs))
        return fail(QStringLiteral("no XWayland display in the log: ") + log(QStringLiteral("compositor")));
    m_x11Display = display.match(log(QStringLiteral("compositor"))).captured(1);
    m_xauthority = findFile(m_runtimeDir, QStringLiteral(".mutter-Xwaylandauth.*"));
    if (!pollUntil([&] { return QFileInfo::exists(waylandSocket()); }, kStartTimeoutMs)
        || !waitForBusName(QStringLiteral("org.gnome.Mutter.RemoteDesktop"), kStartTimeoutMs))
        return fail(QStringLiteral("mutter did not come up: ") + log(QStringLiteral("compositor")));
    return true;
}

bool WaylandSession::startWeston()
{
    if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty())
        return fail(QStringLiteral("weston is not installed"));
    m_waylandDisplay = kSocketName;
    if (!startBus(baseEnvironment()))
        return false;
    QProcessEnvironment environment = baseEnvironment();
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (!launch(QStringLiteral("compositor"), QStringLiteral("weston"),
                {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + kSocketName,
                 QStringLiteral("--width=1280"), QStringLiteral("--height=800"), QStringLiteral("--xwayland"),
                 QStringLiteral("--idle-time=0")},
                environment, Identity{geteuid(), getegid()}))
        return fail(QStringLiteral("weston did not start"));
    // XWayland starts on the first X client; its display is reserved now.
    const QRegularExpression display(QStringLiteral("xserver listening on display (:\\d+)"));
    if (!pollUntil(
            [&] {
                return QFileInfo::exists(waylandSocket())
                    && display.match(log(QStringLiteral("compositor"))).hasMatch();
            },
            kStartTimeoutMs))
        return fail(QStringLiteral("weston did not come up: ") + log(QStringLiteral("compositor")));
    m_x11Display = display.match(log(QStringLiteral("compositor"))).captured(1);
    return true;
}

bool WaylandSession::startPortal()
{
    if (m_portal)
        return true;
    if (!m_running) {
        m_reason = QStringLiteral("the session is not running");
        return false;
    }
    QString backend, backendName;
    QProcessEnvironment environment = baseEnvironment();
    switch (m_compositor) {
    case Compositor::kwin:
        backendName = QStringLiteral("org.freedesktop.impl.portal.desktop.kde");
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        break;
    case Compositor::mutter:
        backendName = QStringLiteral("org.freedesktop.impl.portal.desktop.gnome");
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        break;
    default:
        m_reason = QStringLiteral("no portal backend for ") + compositorName(m_compositor);
        return false;
    }
    backend = serviceProgram(backendName);
    const QString frontend = serviceProgram(QStringLiteral("org.freedesktop.portal.Desktop"));
    if (backend.isEmpty() || frontend.isEmpty()) {
        m_reason = QStringLiteral("xdg-desktop-portal or its backend is not installed");
        return false;
    }
    if (!launch(QStringLiteral("portal-backend"), backend, {}, environment, Identity{geteuid(), getegid()})
        || !waitForBusName(backendName, kStartTimeoutMs)) {
        m_reason = QStringLiteral("the portal backend did not start: ") + log(QStringLiteral("portal-backend"));
        return false;
    }
    if (!launch(QStringLiteral("portal"), frontend, {}, environment, Identity{geteuid(), getegid()})
        || !waitForBusName(QStringLiteral("org.freedesktop.portal.Desktop"), kStartTimeoutMs)) {
        m_reason = QStringLiteral("xdg-desktop-portal did not start: ") + log(QStringLiteral("portal"));
        return false;
    }
    m_portal = true;
    return true;
}

bool WaylandSession::startAccessibility()
{
    if (m_accessibility)
        return true;
    QDBusConnection connection = bus();
    // Asking for its address starts the accessibility bus.
    QDBusMessage address =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    QDBusReply<QString> reply = connection.call(address, QDBus::Block, 10000);
    if (!reply.isValid()) {
        m_reason = QStringLiteral("no accessibility bus: ") + reply.error().message();
        return false;
    }
    QDBusMessage enable =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    enable << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
           << QVariant::fromValue(QDBusVariant(true));
    connection.call(enable, QDBus::Block, 5000);
    m_accessibility = true;
    return true;
}

QByteArray WaylandSession::swayMessage(const QStringList& arguments) const
{
    QProcess swaymsg;
    swaymsg.setProcessEnvironment(environment());
    swaymsg.start(QStringLiteral("swaymsg"), arguments);
    if (!swaymsg.waitForFinished(5000))
        return QByteArray();
    return swaymsg.readAllStandardOutput();
}

QString WaylandSession::focusedAppId() const
{
    const QJsonObject tree =
        QJsonDocument::fromJson(swayMessage({QStringLiteral("-t"), QStringLiteral("get_tree")})).object();
    std::function<QString(const QJsonObject&)> walk = [&](const QJsonObject& node) -> QString {
        if (node.value(QStringLiteral("focused")).toBool() && node.value(QStringLiteral("pid")).toInt() > 0) {
            const QString appId = node.value(QStringLiteral("app_id")).toString();
            return appId.isEmpty()
                ? node.value(QStringLiteral("window_properties")).toObject().value(QStringLiteral("class")).toString()
                : appId;
        }
        for (const char* children : {"nodes", "floating_nodes"}) {
            for (const QJsonValue& child : node.value(QLatin1String(children)).toArray()) {
                const QString found = walk(child.toObject());
                if (!found.isEmpty())
                    return found;
            }
        }
        return QString();
    };
    return walk(tree);
}

bool WaylandSession::focus(const QString& appId) const
{
    if (m_compositor == Compositor::sway) {
        // A native window by its app id, an X11 one by its class.
        for (const char* key : {"app_id", "class"}) {
            const QJsonArray results =
                QJsonDocument::fromJson(
                    swayMessage({QStringLiteral("[%1=\"^%2$\"] focus").arg(QLatin1String(key), appId)}))
                    .array();
            if (!results.isEmpty() && results.first().toObject().value(QStringLiteral("success")).toBool())
                return true;
        }
        return false;
    }
    if (m_compositor == Compositor::kwin) {
        // A KWin script run once through its scripting interface.
        static int count = 0;
        const QString name = QStringLiteral("sayvane-focus-%1").arg(++count);
        const QString script = m_folder + QLatin1Char('/') + name + QStringLiteral(".js");
        writeFile(script,
                  QStringLiteral("const wanted = \"%1\".toLowerCase();\n"
                                 "for (const client of workspace.clientList()) {\n"
                                 "    if (String(client.resourceClass).toLowerCase() == wanted\n"
                                 "        || String(client.desktopFileName).toLowerCase() == wanted) {\n"
                                 "        workspace.activeClient = client;\n"
                                 "        break;\n"
                                 "    }\n"
                                 "}\n")
                      .arg(appId)
                      .toUtf8(),
                  0600);
        const auto scripting = [&](const QString& method, const QVariantList& arguments) {
            QDBusMessage message =
                QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                               QStringLiteral("org.kde.kwin.Scripting"), method);
            message.setArguments(arguments);
            return bus().call(message, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
        };
        // start() only schedules the script: it stays loaded (unloading it
        // at once may stop it before it ran).
        return scripting(QStringLiteral("loadScript"), {script, name}) && scripting(QStringLiteral("start"), {});
    }
    return false;
}

void WaylandSession::sweepOrphans()
{
    endMarkedProcesses([](const MarkedProcess& process) { return !processAlive(process.owner); });
    // Folders of sessions whose owner is gone.
    const QDir temp(QDir::tempPath());
    for (const QString& name : temp.entryList({kFolderPrefix + QLatin1Char('*')}, QDir::Dirs)) {
        const QString folder = temp.filePath(name);
        const qint64 owner = readFile(folder + QStringLiteral("/owner")).toLongLong();
        if (owner > 0 && !processAlive(owner))
            QDir(folder).removeRecursively();
    }
}

void WaylandSession::stop()
{
    if (!m_running)
        return;
    m_running = false;
    QDBusConnection::disconnectFromBus(m_busName);
    // Each process leads a group of its own (with the children it spawned):
    // ask them all to end, wait a moment, then kill what is left.
    std::vector<pid_t> groups;
    for (const auto& process : m_processes) {
        if (process->state() != QProcess::NotRunning)
            groups.push_back(pid_t(process->processId()));
    }
    for (pid_t group : groups)
        ::kill(-group, SIGTERM);
    waitForEnd(groups, 2000);
    for (pid_t group : groups)
        ::kill(-group, SIGKILL);
    for (const auto& process : m_processes)
        process->waitForFinished(1000);
    m_processes.clear();
    // Whatever else the session started: XWayland, bus-activated services,
    // the tests' own clients.
    const QString folder = m_folder;
    endMarkedProcesses(
        [&](const MarkedProcess& process) { return process.folder == folder && process.owner == getpid(); });
    QDir(m_folder).removeRecursively();
    m_folder.clear();
    m_busAddress.clear();
    m_waylandDisplay.clear();
    m_x11Display.clear();
    m_xauthority.clear();
    m_desktop.clear();
    m_portal = false;
    m_accessibility = false;
}

}  // namespace sayvane::test
