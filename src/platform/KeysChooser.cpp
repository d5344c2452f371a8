#include "platform/KeysChooser.h"

#include "core/Clock.h"
#include "platform/SessionOffer.h"
#include "system/evdev/EvdevDevice.h"
#include "system/evdev/EvdevKeyEventSource.h"
#include "system/null/NullBackends.h"
#include "system/portal/GlobalShortcutsKeySource.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#ifdef SAYVANE_HAVE_X11
#include "system/x11/X11KeyEventSource.h"
#endif

namespace sayvane {

namespace {

KeysChooser::Result evdevKeys()
{
    const QString folder = evdev::EvdevDevice::inputFolder();
    KeysChooser::Result result;
    result.makeKeySource = [folder]() -> std::unique_ptr<KeyEventSource> {
        return std::make_unique<evdev::EvdevKeyEventSource>(folder);
    };
    const evdev::EvdevDevice::Survey found = evdev::EvdevDevice::survey(folder);
    if (found.readableKeyboards > 0) {
        result.info = {QStringLiteral("evdev"),
                       {},
                       found.readableKeyboards == 1
                           ? KeysChooser::tr("1 keyboard in %1").arg(folder)
                           : KeysChooser::tr("%1 keyboards in %2").arg(found.readableKeyboards).arg(folder)};
        return result;
    }
    const QString missing = found.unreadableNodes > 0
        ? KeysChooser::tr("no keyboard in %1 may be read by this user").arg(folder)
        : KeysChooser::tr("no keyboard found in %1").arg(folder);
    result.info = {QStringLiteral("trigger"),
                   {},
                   KeysChooser::tr("%1: the dictation key works only through “sayvane --press” and "
                                   "“--release” bound to a key in the desktop's shortcuts")
                       .arg(missing)};
    return result;
}

// Whether asking the portal is worth its wait: it runs, or the desktop is
// one whose portal has the interface and may be started on demand.
bool portalMayAnswer(const QDBusConnection& bus, const QString& service)
{
    if (!bus.isConnected())
        return false;
    if (bus.interface()->isServiceRegistered(service))
        return true;
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    const bool offersIt = desktop.contains(QLatin1String("KDE"), Qt::CaseInsensitive)
        || desktop.contains(QLatin1String("GNOME"), Qt::CaseInsensitive)
        || desktop.contains(QLatin1String("Hyprland"), Qt::CaseInsensitive);
    return offersIt && bus.interface()->activatableServiceNames().value().contains(service);
}

}  // namespace

KeysChooser::Result KeysChooser::choose(const SessionOffer& offer)
{
    ServiceChoice choice = offer.choice(QStringLiteral("keys"));
    const Session& session = offer.session;
#ifdef SAYVANE_HAVE_X11
    if (choice.open()
        && (choice.wanted == QLatin1String("x11") || (choice.automatic() && session.kind == Session::Kind::x11))) {
        if (!offer.xReachable) {
            choice.reason = offer.noDisplay;
        } else if (!offer.xinput2) {
            choice.reason = tr("the X display offers no XInput 2; global keys need XInput 2.0 or later");
        } else {
            Clock* time = &offer.clock;
            Result result;
            result.makeKeySource = [time]() -> std::unique_ptr<KeyEventSource> {
                return std::make_unique<x11::X11KeyEventSource>(*time);
            };
            result.info = {QStringLiteral("x11"), {}, {}};
            if (session.kind == Session::Kind::wayland)
                result.info.note = tr("through XWayland: only keys typed into X11 windows are heard");
            return result;
        }
    }
#endif
    const bool automaticWayland = choice.automatic() && session.kind == Session::Kind::wayland;
    // Keyboards this user may already read keep giving the keys chosen in
    // Settings: a desktop's portal may bind its shortcuts without any key
    // until the user sets one there (KDE Plasma 5.27 does).
    if (choice.open() && automaticWayland
        && evdev::EvdevDevice::survey(evdev::EvdevDevice::inputFolder()).readableKeyboards > 0)
        return evdevKeys();
    if (choice.open() && (choice.wanted == QLatin1String("portal") || automaticWayland)) {
        // The desktop's global shortcuts give a real hold without reading
        // any keyboard.
        const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
        const QDBusConnection bus = QDBusConnection::sessionBus();
        const uint version = portalMayAnswer(bus, service)
            ? portal::GlobalShortcutsKeySource::probe(bus, service, SessionOffer::kProbeTimeoutMs)
            : 0;
        if (version > 0) {
            Result result;
            result.makeKeySource = [service, version]() -> std::unique_ptr<KeyEventSource> {
                return std::make_unique<portal::GlobalShortcutsKeySource>(QDBusConnection::sessionBus(), service,
                                                                          version);
            };
            result.info = {QStringLiteral("portal"),
                           {},
                           tr("GlobalShortcuts: “Dictate (hold)” and “Dictate (toggle)”, bound at start; the keys "
                              "are set in the desktop's shortcut settings")};
            return result;
        }
        if (choice.wanted == QLatin1String("portal")) {
            choice.reason = tr("the desktop offers no GlobalShortcuts portal");
        } else {
            Result result = evdevKeys();
            const QString why = tr("no GlobalShortcuts portal on this desktop");
            result.info.note = result.info.note.isEmpty() ? why : result.info.note + QStringLiteral("; ") + why;
            return result;
        }
    }
    if (choice.open() && choice.wanted == QLatin1String("evdev"))
        return evdevKeys();

    const QString reason = choice.fallback(offer.noDisplay);
    Result result;
    result.makeKeySource = [reason]() -> std::unique_ptr<KeyEventSource> {
        return std::make_unique<null::NullKeyEventSource>(reason);
    };
    result.info = {QStringLiteral("none"), reason};
    return result;
}

}  // namespace sayvane
