#include "system/platform/PlatformLoader.h"

#include "audio/null/NullAudioBackend.h"
#include "config/Log.h"
#include "core/Clock.h"
#include "system/logind/LogindSleepWatcher.h"
#include "system/evdev/EvdevDevice.h"
#include "system/evdev/EvdevKeyEventSource.h"
#include "system/evdev/EvdevPermissionProbe.h"
#include "system/null/NullBackends.h"

#include <QCoreApplication>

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

}  // namespace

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

    // The paste chord, the focus and the modifier state.
    {
        Choice choice = chooser.begin(QStringLiteral("paste"));
#ifdef SAYVANE_HAVE_X11
        if (choice.reason.isEmpty() && choice.wants("x11")) {
            if (!offer.reachable)
                choice.reason = noDisplay;
            else if (!offer.xtest)
                choice.reason = tr("the X display offers no XTEST, so no paste can be sent; the text stays on the clipboard");
            else
                services.input = std::make_shared<x11::X11InputInjector>();
        }
#endif
        if (!services.input)
            services.input = std::make_shared<null::NullInputInjector>(Chooser::fallback(choice, noDisplay));
    }

    // The clipboard: Qt's own, when Qt draws on the X display.
    {
        Choice choice = chooser.begin(QStringLiteral("clipboard"));
#ifdef SAYVANE_HAVE_X11
        if (choice.reason.isEmpty() && choice.wants("x11")) {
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
        if (choice.reason.isEmpty() && choice.wants("logind")) {
            if (logind::LogindSleepWatcher::systemBusAvailable())
                services.sleep = std::make_shared<logind::LogindSleepWatcher>();
            else
                choice.reason = tr("the system bus cannot be reached, so a wake from sleep goes unnoticed");
        }
        if (!services.sleep)
            services.sleep = std::make_shared<null::NullSleepWatcher>(
                Chooser::fallback(choice, tr("the system bus cannot be reached, so a wake from sleep goes unnoticed")));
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
