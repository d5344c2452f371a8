#include "system/platform/PlatformLoader.h"

#include "audio/null/NullAudioBackend.h"
#include "config/Log.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "system/freedesktop/FreedesktopNotifier.h"
#include "system/logind/LogindSleepWatcher.h"
#include "system/evdev/EvdevDevice.h"
#include "system/evdev/EvdevKeyEventSource.h"
#include "system/evdev/EvdevPermissionProbe.h"
#include "system/ChordInjector.h"
#include "system/null/NullBackends.h"
#include "system/portal/RemoteDesktopChordSender.h"
#include "system/uinput/UinputChordSender.h"
#include "system/window/WindowNotifier.h"

#include <QCoreApplication>
#include <QDBusConnection>

#ifdef SAYVANE_HAVE_X11
#include "system/x11/X11Clipboard.h"
#include "system/x11/X11InputInjector.h"
#include "system/x11/X11KeyEventSource.h"
#include "system/x11/X11PermissionProbe.h"
#include "system/x11/X11PillPlacement.h"
#endif
#ifdef SAYVANE_HAVE_PULSEAUDIO
#include "audio/pulse/PulseAudioBackend.h"
#endif
#ifdef SAYVANE_HAVE_WAYLAND
#include "system/wayland/DataControlClipboard.h"
#include "system/wayland/ToplevelWatcher.h"
#include "system/wayland/WaylandConnection.h"
#include "system/wayland/WtypeChordSender.h"
#endif

namespace sayvane {

namespace {

// The choice for one service: the backend asked for by SAYVANE_BACKENDS
// (empty: none asked for), and why the service has to be a null backend
// (empty: it does not).
struct Choice {
    QString wanted;
    QString reason;

    bool wants(const char* name) const { return wanted.isEmpty() || wanted == QLatin1String(name); }
};

class Chooser {
public:
    Chooser(const QMap<QString, QString>& overrides) : m_overrides(overrides) {}

    // Starts the choice for `service`: a forced "none" is decided here.
    Choice begin(const QString& service) const
    {
        Choice choice;
        choice.wanted = m_overrides.value(service);
        if (choice.wanted == QLatin1String("none"))
            choice.reason = PlatformLoader::tr("turned off by SAYVANE_BACKENDS");
        return choice;
    }

    // The reason for a service none of whose backends was picked.
    static QString fallback(const Choice& choice, const QString& usual)
    {
        if (!choice.reason.isEmpty())
            return choice.reason;
        if (!choice.wanted.isEmpty())
            return PlatformLoader::tr("no backend named “%1” for this service").arg(choice.wanted);
        return usual;
    }

private:
    QMap<QString, QString> m_overrides;
};

// How long the compositor and the portal get to answer the probes.
constexpr int kProbeTimeoutMs = 1500;

}  // namespace

std::shared_ptr<InputInjector> PlatformLoader::chordInjector(
    const std::shared_ptr<wayland::WaylandConnection>& compositor, bool xwayland, const QString& wanted, Clock& clock,
    QString* reason)
{
    // The senders in the order they are tried: the compositor's virtual
    // keyboard (wlroots), the desktop's portal (KDE, GNOME), the kernel's
    // virtual keyboard. The portal is asked for only where no virtual
    // keyboard works (it may make the desktop ask the user), uinput is kept
    // as the last resort behind the portal, whose answer comes later.
    ChordInjector::Parts parts;
    QStringList missing;
    const Choice choice{wanted, {}};
#ifdef SAYVANE_HAVE_WAYLAND
    if (choice.wants("wtype")) {
        auto sender = std::make_unique<wayland::WtypeChordSender>(
            wayland::WtypeChordSender::findProgram(), compositor && wayland::WtypeChordSender::isOffered(*compositor),
            clock);
        if (sender->ready())
            parts.senders.push_back(std::move(sender));
        else
            missing << QStringLiteral("wtype: ") + sender->backendInfo().unavailableReason;
    }
#endif
    if (choice.wants("portal") && parts.senders.empty()) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        const auto offer = portal::RemoteDesktopChordSender::probe(bus, kProbeTimeoutMs);
        if (offer.keyboard)
            parts.senders.push_back(std::make_unique<portal::RemoteDesktopChordSender>(
                bus, offer.version, portal::RemoteDesktopChordSender::defaultTokenFile(), clock));
        else
            missing << QStringLiteral("portal: ") + offer.reason;
    }
    const bool behindThePortal =
        !parts.senders.empty() && parts.senders.back()->backendInfo().name == QLatin1String("portal");
    if (choice.wants("uinput") && (parts.senders.empty() || behindThePortal)) {
        const QString node = uinput::UinputChordSender::defaultPath();
        if (uinput::UinputChordSender::isWritable(node))
            parts.senders.push_back(std::make_unique<uinput::UinputChordSender>(node, clock));
        else
            missing << QStringLiteral("uinput: ") + tr("%1 cannot be written").arg(node);
    }
    if (parts.senders.empty()) {
        *reason = tr("no way to send the paste keys on this desktop (%1). "
                     "On sway, Hyprland and other wlroots desktops install “wtype”; on GNOME and KDE install "
                     "xdg-desktop-portal with the desktop's portal and allow remote control when asked; anywhere, "
                     "write access to /dev/uinput (the “input” group or a udev rule) works too")
                      .arg(missing.join(QStringLiteral("; ")));
        return nullptr;
    }
#ifdef SAYVANE_HAVE_WAYLAND
    if (compositor && wayland::ToplevelWatcher::isOffered(*compositor)) {
        auto watcher = std::make_shared<wayland::ToplevelWatcher>(compositor);
        // Our windows: native ones carry the application id, those on
        // XWayland the class Qt gives them (the application's name).
        const QStringList ours = {AppInfo::applicationId(), AppInfo::name()};
        parts.focus = [watcher, ours] { return watcher->focus(ours); };
        parts.focusSource = tr("the compositor's window list");
    }
#else
    Q_UNUSED(compositor);
#endif
#ifdef SAYVANE_HAVE_X11
    // Elsewhere XWayland still tells when an X11 window has the focus: one
    // of ours, or a terminal with its own paste keys. A native window's
    // focus is not known (XWayland then sees none).
    if (!parts.focus && xwayland) {
        auto x11 = std::make_shared<x11::X11InputInjector>();
        parts.focus = [x11]() -> std::optional<InputInjector::Focus> {
            const InputInjector::Focus focus = x11->focusedWindow();
            if (!focus.exists)
                return std::nullopt;
            return focus;
        };
        parts.focusSource = tr("XWayland, for X11 windows only");
    }
#else
    Q_UNUSED(xwayland);
#endif
    const QString folder = evdev::EvdevDevice::inputFolder();
    parts.modifiers = [folder] { return evdev::EvdevDevice::anyModifierDown(folder); };
    return std::make_shared<ChordInjector>(std::move(parts));
}

QMap<QString, QString> PlatformLoader::parseOverrides(const QString& text)
{
    QMap<QString, QString> map;
    for (const QString& entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString service = entry.section(QLatin1Char('='), 0, 0).trimmed();
        const QString backend = entry.section(QLatin1Char('='), 1).trimmed();
        if (!service.isEmpty())
            map.insert(service, backend);
    }
    return map;
}

PlatformServices PlatformLoader::load(Clock& clock)
{
    return load(Session::detect(), clock, qEnvironmentVariable(kOverrideVariable));
}

PlatformServices PlatformLoader::load(const Session& session, Clock& clock, const QString& overrides)
{
    PlatformServices services;
    services.session = session;
    const Chooser chooser(parseOverrides(overrides));

    // One connection of our own to the Wayland compositor serves the
    // clipboard and the focused window.
    std::shared_ptr<wayland::WaylandConnection> compositor;
#ifdef SAYVANE_HAVE_WAYLAND
    if (session.kind == Session::Kind::wayland)
        compositor = wayland::WaylandConnection::open(kProbeTimeoutMs);
#endif

#ifdef SAYVANE_HAVE_X11
    // One look at the X display serves every X11 service.
    x11::DisplayOffer offer;
    if (session.hasX11Display())
        offer = x11::probeDisplay();
    const QString noDisplay = session.kind == Session::Kind::wayland
                                  ? tr("this Wayland session has no X server (XWayland) to work through")
                                  : tr("no X display here; log in to an X11 session");
#else
    Q_UNUSED(clock);
    const QString noDisplay = tr("this build has no X11 support; rebuild with SAYVANE_WITH_X11=ON");
#endif
#ifdef SAYVANE_HAVE_X11
    const bool xwaylandReachable = session.kind == Session::Kind::wayland && offer.reachable;
#else
    const bool xwaylandReachable = false;
#endif

    // The dictation key: XInput2 in an X11 session; under Wayland the
    // keyboards in /dev/input, or, when none may be read, only the trigger
    // (`sayvane --press` bound to a key by the desktop). The evdev source is
    // made either way, so that access granted later is used without a
    // relaunch.
    {
        Choice choice = chooser.begin(QStringLiteral("keys"));
        const bool automatic = choice.wanted.isEmpty();
#ifdef SAYVANE_HAVE_X11
        if (choice.reason.isEmpty()
            && (choice.wanted == QLatin1String("x11") || (automatic && session.kind == Session::Kind::x11))) {
            if (!offer.reachable)
                choice.reason = noDisplay;
            else if (!offer.xinput2)
                choice.reason = tr("the X display offers no XInput 2; global keys need XInput 2.0 or later");
            else {
                Clock* time = &clock;
                services.makeKeySource = [time]() -> std::unique_ptr<KeyEventSource> {
                    return std::make_unique<x11::X11KeyEventSource>(*time);
                };
                services.keys = {QStringLiteral("x11"), {}, {}};
                if (session.kind == Session::Kind::wayland)
                    services.keys.note = tr("through XWayland: only keys typed into X11 windows are heard");
            }
        }
#endif
        if (choice.reason.isEmpty()
            && (choice.wanted == QLatin1String("evdev") || (automatic && session.kind == Session::Kind::wayland))) {
            const QString folder = evdev::EvdevDevice::inputFolder();
            services.makeKeySource = [folder]() -> std::unique_ptr<KeyEventSource> {
                return std::make_unique<evdev::EvdevKeyEventSource>(folder);
            };
            const evdev::EvdevDevice::Survey found = evdev::EvdevDevice::survey(folder);
            if (found.readableKeyboards > 0) {
                services.keys = {QStringLiteral("evdev"), {},
                                 found.readableKeyboards == 1
                                     ? tr("1 keyboard in %1").arg(folder)
                                     : tr("%1 keyboards in %2").arg(found.readableKeyboards).arg(folder)};
            } else {
                const QString missing = found.unreadableNodes > 0
                                            ? tr("no keyboard in %1 may be read by this user").arg(folder)
                                            : tr("no keyboard found in %1").arg(folder);
                services.keys = {QStringLiteral("trigger"), {},
                                 tr("%1: the dictation key works only through “sayvane --press” and "
                                    "“--release” bound to a key in the desktop's shortcuts")
                                     .arg(missing)};
            }
        }
        if (!services.makeKeySource) {
            const QString reason = Chooser::fallback(choice, noDisplay);
            services.makeKeySource = [reason]() -> std::unique_ptr<KeyEventSource> {
                return std::make_unique<null::NullKeyEventSource>(reason);
            };
            services.keys = {QStringLiteral("none"), reason};
        }
    }

    // The paste chord, the focus and the modifier state: XTest in an X11
    // session; under Wayland the chord senders the desktop allows.
    {
        Choice choice = chooser.begin(QStringLiteral("paste"));
        const bool automatic = choice.wanted.isEmpty();
        const bool sender = choice.wanted == QLatin1String("wtype") || choice.wanted == QLatin1String("portal")
                            || choice.wanted == QLatin1String("uinput");
#ifdef SAYVANE_HAVE_X11
        if (choice.reason.isEmpty()
            && (choice.wanted == QLatin1String("x11") || (automatic && session.kind != Session::Kind::wayland))) {
            if (!offer.reachable)
                choice.reason = noDisplay;
            else if (!offer.xtest)
                choice.reason = tr("the X display offers no XTEST, so no paste can be sent; the text stays on the clipboard");
            else
                services.input = std::make_shared<x11::X11InputInjector>();
        }
#endif
#ifdef SAYVANE_HAVE_WAYLAND
        // A session whose compositor does not answer takes no paste (a
        // sender asked for by name is still tried).
        if (choice.reason.isEmpty() && automatic && session.kind == Session::Kind::wayland && !compositor)
            choice.reason = tr("the Wayland compositor cannot be reached");
#endif
        if (choice.reason.isEmpty() && (sender || (automatic && session.kind == Session::Kind::wayland)))
            services.input = chordInjector(compositor, xwaylandReachable, choice.wanted, clock, &choice.reason);
        if (!services.input)
            services.input = std::make_shared<null::NullInputInjector>(Chooser::fallback(choice, noDisplay));
    }

    // The clipboard: data-control where the compositor offers it (it works
    // whatever window has the focus), else the X selections when Qt draws on
    // the X display (on GNOME, XWayland's clipboard reaches native windows
    // too).
    {
        Choice choice = chooser.begin(QStringLiteral("clipboard"));
#ifdef SAYVANE_HAVE_WAYLAND
        if (choice.reason.isEmpty() && choice.wants("data-control")) {
            if (compositor && wayland::DataControlClipboard::isOffered(*compositor))
                services.clipboard = std::make_shared<wayland::DataControlClipboard>(compositor, clock);
            else if (choice.wanted == QLatin1String("data-control"))
                choice.reason = compositor ? tr("the compositor offers no clipboard control (wlr data-control)")
                                           : tr("no Wayland compositor to talk to here");
        }
        // Without a seat there is no selection to hand anything to (and
        // weston then even drops XWayland when an X11 program copies).
        if (!services.clipboard && choice.reason.isEmpty() && choice.wanted.isEmpty() && compositor
            && !compositor->seat())
            choice.reason = tr("the compositor has no seat, so there is no clipboard to hand the text to");
#endif
#ifdef SAYVANE_HAVE_X11
        if (!services.clipboard && choice.reason.isEmpty() && choice.wants("x11")) {
            if (!session.qtOnX11())
                choice.reason = tr("no X11 clipboard here (the windows run on “%1”); transcripts cannot be handed over")
                                    .arg(session.qtPlatform);
            else
                services.clipboard = std::make_shared<x11::X11Clipboard>();
        }
#endif
        if (!services.clipboard)
            services.clipboard = std::make_shared<null::NullClipboard>(Chooser::fallback(choice, noDisplay));
    }

    // The pill.
    {
        Choice choice = chooser.begin(QStringLiteral("pill"));
        const QString noScreen = tr("no screen to show the pill on");
#ifdef SAYVANE_HAVE_X11
        if (choice.reason.isEmpty() && choice.wants("x11") && session.qtOnX11())
            services.pill = std::make_shared<x11::X11PillPlacement>();
#endif
        // A native Wayland window cannot float above the others without
        // taking the focus (and Qt has no layer shell here).
        if (!services.pill && choice.wanted.isEmpty() && session.kind == Session::Kind::wayland
            && !session.qtOnX11() && !session.qtOffscreen())
            choice.reason = tr("without XWayland the pill cannot float above other windows here");
        if (!services.pill && choice.reason.isEmpty()
            && (choice.wanted == QLatin1String("standard") || (choice.wanted.isEmpty() && !session.qtOffscreen())))
            services.pill = std::shared_ptr<PillPlacement>(&PillPlacement::standard(), [](PillPlacement*) {});
        if (!services.pill)
            services.pill = std::make_shared<null::NullPillPlacement>(Chooser::fallback(choice, noScreen));
    }

    // Keyboard access, for the key source chosen above.
    {
        Choice choice = chooser.begin(QStringLiteral("permissions"));
        QString family = choice.wanted;
        if (family.isEmpty()) {
            if (services.keys.name == QLatin1String("x11") || session.kind == Session::Kind::x11)
                family = QStringLiteral("x11");
            if (services.keys.name == QLatin1String("evdev") || services.keys.name == QLatin1String("trigger")
                || (services.keys.name == QLatin1String("none") && session.kind == Session::Kind::wayland))
                family = QStringLiteral("evdev");
        }
#ifdef SAYVANE_HAVE_X11
        if (choice.reason.isEmpty() && family == QLatin1String("x11")) {
            if (!offer.reachable)
                choice.reason = noDisplay;
            else
                services.permissions = std::make_shared<x11::X11PermissionProbe>();
        }
#endif
        if (choice.reason.isEmpty() && family == QLatin1String("evdev"))
            services.permissions = std::make_shared<evdev::EvdevPermissionProbe>(evdev::EvdevDevice::inputFolder());
        if (!services.permissions)
            services.permissions =
                std::make_shared<null::NullPermissionProbe>(Chooser::fallback(choice, noDisplay));
    }

    // Wake from sleep.
    {
        Choice choice = chooser.begin(QStringLiteral("sleep"));
        const QString noBus = tr("the system bus cannot be reached, so a wake from sleep goes unnoticed");
        if (choice.reason.isEmpty() && choice.wants("logind")) {
            if (logind::LogindSleepWatcher::systemBusAvailable())
                services.sleep = std::make_shared<logind::LogindSleepWatcher>();
            else
                choice.reason = noBus;
        }
        if (!services.sleep)
            services.sleep = std::make_shared<null::NullSleepWatcher>(Chooser::fallback(choice, noBus));
    }

    // The sound server.
    {
        Choice choice = chooser.begin(QStringLiteral("audio"));
        const QString notBuilt = tr("this build has no PulseAudio support; rebuild with SAYVANE_WITH_PULSEAUDIO=ON");
#ifdef SAYVANE_HAVE_PULSEAUDIO
        if (choice.reason.isEmpty() && choice.wants("pulse"))
            services.audio = std::make_shared<pulse::PulseAudioBackend>();
#endif
        if (!services.audio)
            services.audio = std::make_shared<NullAudioBackend>(Chooser::fallback(choice, notBuilt));
    }

    // Notices: the desktop's notification service, with a window that
    // never takes the focus for when none runs.
    {
        Choice choice = chooser.begin(QStringLiteral("notices"));
        const QString noScreen = tr("no screen to show notices on");
        std::shared_ptr<Notifier> window;
        if (!session.qtOffscreen() && session.kind != Session::Kind::none)
            window = std::make_shared<window::WindowNotifier>(services.pill->bypassWindowManager(),
                                                              session.qtPlatform.startsWith(QLatin1String("wayland")));
        if (choice.reason.isEmpty() && choice.wants("freedesktop")) {
            if (QDBusConnection::sessionBus().isConnected())
                services.notifier =
                    std::make_shared<freedesktop::FreedesktopNotifier>(QDBusConnection::sessionBus(), window);
            else if (!choice.wanted.isEmpty())
                choice.reason = tr("the session bus cannot be reached, so there is no notification service");
        }
        if (!services.notifier && choice.reason.isEmpty() && choice.wants("window")) {
            if (window)
                services.notifier = window;
            else
                choice.reason = noScreen;
        }
        if (!services.notifier)
            services.notifier = std::make_shared<null::NullNotifier>(Chooser::fallback(choice, noScreen));
    }
    return services;
}

QStringList PlatformServices::describe() const
{
    QStringList lines;
    lines << QStringLiteral("session: ") + session.describe();
    lines << QStringLiteral("keys: ") + keys.describe();
    lines << QStringLiteral("paste: ") + input->backendInfo().describe();
    lines << QStringLiteral("clipboard: ") + clipboard->backendInfo().describe();
    lines << QStringLiteral("pill: ") + pill->backendInfo().describe();
    lines << QStringLiteral("permissions: ") + permissions->backendInfo().describe();
    lines << QStringLiteral("sleep: ") + sleep->backendInfo().describe();
    lines << QStringLiteral("audio: ") + audio->backendInfo().describe();
    lines << QStringLiteral("notices: ") + notifier->backendInfo().describe();
    return lines;
}

void PlatformServices::log() const
{
    struct Service {
        const char* area;
        const char* name;
        BackendInfo info;
    };
    const Service all[] = {
        {"hotkey", "keys", keys},
        {"insert", "paste", input->backendInfo()},
        {"insert", "clipboard", clipboard->backendInfo()},
        {"app", "pill", pill->backendInfo()},
        {"permissions", "permissions", permissions->backendInfo()},
        {"app", "sleep", sleep->backendInfo()},
        {"audio", "audio", audio->backendInfo()},
        {"app", "notices", notifier->backendInfo()},
    };
    QStringList names;
    for (const Service& service : all)
        names << QString::fromLatin1(service.name) + QLatin1Char(' ') + service.info.name;
    Log::log(QStringLiteral("app: session ") + session.describe() + QStringLiteral(" — ")
             + names.join(QStringLiteral(", ")));
    if (keys.isAvailable())
        Log::log(QStringLiteral("hotkey: key source ") + keys.describe());
    for (const Service& service : all) {
        if (!service.info.isAvailable())
            Log::log(QString::fromLatin1(service.area) + QStringLiteral(": no ") + QString::fromLatin1(service.name)
                     + QStringLiteral(" — ") + service.info.unavailableReason);
    }
}

}  // namespace sayvane
