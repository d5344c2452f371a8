#include "platform/PasteChooser.h"

#include "core/AppInfo.h"
#include "platform/SessionOffer.h"
#include "system/ChordInjector.h"
#include "system/evdev/EvdevDevice.h"
#include "system/null/NullBackends.h"
#include "system/portal/PortalTextTyper.h"
#include "system/portal/RemoteDesktopChordSender.h"
#include "system/uinput/UinputChordSender.h"

#include <QDBusConnection>

#ifdef SAYVANE_HAVE_X11
#include "system/x11/X11InputInjector.h"
#include "system/x11/X11TextTyper.h"
#endif
#ifdef SAYVANE_HAVE_WAYLAND
#include "system/wayland/PlasmaWindowWatcher.h"
#include "system/wayland/ToplevelWatcher.h"
#include "system/wayland/WaylandConnection.h"
#include "system/wayland/WtypeChordSender.h"
#include "system/wayland/WtypeTextTyper.h"
#endif

namespace sayvane {

std::shared_ptr<InputInjector> PasteChooser::chordInjector(const SessionOffer& offer, ServiceChoice& choice,
                                                           bool clipboard)
{
    // The senders in the order they are tried: the compositor's virtual
    // keyboard (wlroots), the desktop's portal (KDE, GNOME), the kernel's
    // virtual keyboard. The portal is asked for only where no virtual
    // keyboard works (it may make the desktop ask the user), uinput is kept
    // as the last resort behind the portal, whose answer comes later.
    ChordInjector::Parts parts;
    QStringList missing;
#ifdef SAYVANE_HAVE_WAYLAND
    if (choice.wants("wtype")) {
        auto sender = std::make_unique<wayland::WtypeChordSender>(
            wayland::WtypeChordSender::findProgram(),
            offer.compositor && wayland::WtypeChordSender::isOffered(*offer.compositor), offer.clock);
        if (sender->ready())
            parts.senders.push_back(std::move(sender));
        else
            missing << QStringLiteral("wtype: ") + sender->backendInfo().unavailableReason;
    }
#endif
    if (choice.wants("portal") && parts.senders.empty()) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        const auto portal = portal::RemoteDesktopChordSender::probe(bus, SessionOffer::kProbeTimeoutMs);
        // Nothing could be pasted without a clipboard: the user is not
        // asked to allow remote control for it.
        if (portal.keyboard && !clipboard)
            missing << QStringLiteral("portal: ")
                    + tr("there is no clipboard to paste from, so remote control is not asked for");
        else if (portal.keyboard) {
            auto sender = std::make_unique<portal::RemoteDesktopChordSender>(
                bus, portal.version, portal::RemoteDesktopChordSender::defaultTokenFile(), offer.clock,
                offer.session.isGnome() ? portal::RemoteDesktopChordSender::kModifierHold
                                        : std::chrono::milliseconds{});
            if (offer.lookOnly)
                sender->keepClosed();
            parts.senders.push_back(std::move(sender));
        } else
            missing << QStringLiteral("portal: ") + portal.reason;
    }
    const bool behindThePortal =
        !parts.senders.empty() && parts.senders.back()->backendInfo().name == QLatin1String("portal");
    if (choice.wants("uinput") && (parts.senders.empty() || behindThePortal)) {
        const QString node = uinput::UinputChordSender::defaultPath();
        if (uinput::UinputChordSender::isWritable(node))
            parts.senders.push_back(std::make_unique<uinput::UinputChordSender>(node, offer.clock));
        else
            missing << QStringLiteral("uinput: ") + tr("%1 cannot be written").arg(node);
    }
    if (parts.senders.empty()) {
        choice.reason = tr("no way to send the paste keys on this desktop (%1). "
                           "On sway, Hyprland and other wlroots desktops install “wtype”; on GNOME and KDE install "
                           "xdg-desktop-portal with the desktop's portal and allow remote control when asked; "
                           "anywhere, write access to /dev/uinput (the “input” group or a udev rule) works too")
                            .arg(missing.join(QStringLiteral("; ")));
        return nullptr;
    }
#ifdef SAYVANE_HAVE_WAYLAND
    if (offer.compositor && wayland::ToplevelWatcher::isOffered(*offer.compositor)) {
        auto watcher = std::make_shared<wayland::ToplevelWatcher>(offer.compositor);
        // Our windows: native ones carry the application id, those on
        // XWayland the class Qt gives them (the application's name).
        const QStringList ours = {AppInfo::applicationId(), AppInfo::name()};
        parts.focus = [watcher, ours] { return watcher->focus(ours); };
        parts.focusSource = tr("the compositor's window list");
    } else if (offer.compositor && wayland::PlasmaWindowWatcher::isOffered(*offer.compositor)) {
        // KWin's own window list, where it lets us see it.
        auto watcher = std::make_shared<wayland::PlasmaWindowWatcher>(offer.compositor);
        // An X11 window of ours may be named by its class in either case.
        const QStringList ours = {AppInfo::applicationId(), AppInfo::name(), AppInfo::name().toLower()};
        parts.focus = [watcher, ours] { return watcher->focus(ours); };
        parts.focusSource = tr("KWin's window list");
    }
#endif
#ifdef SAYVANE_HAVE_X11
    // Elsewhere XWayland still tells when an X11 window has the focus: one
    // of ours, or a terminal with its own paste keys. A native window's
    // focus is not known (XWayland then sees none).
    if (!parts.focus && offer.xwaylandReachable()) {
        auto x11 = std::make_shared<x11::X11InputInjector>();
        parts.focus = [x11]() -> std::optional<InputInjector::Focus> {
            const InputInjector::Focus focus = x11->focusedWindow();
            if (!focus.exists)
                return std::nullopt;
            return focus;
        };
        parts.focusSource = tr("XWayland, for X11 windows only");
    }
#endif
    const QString folder = evdev::EvdevDevice::inputFolder();
    parts.modifiers = [folder] { return evdev::EvdevDevice::anyModifierDown(folder); };
    return std::make_shared<ChordInjector>(std::move(parts));
}

std::shared_ptr<InputInjector> PasteChooser::choose(const SessionOffer& offer, bool clipboard)
{
    ServiceChoice choice = offer.choice(QStringLiteral("paste"));
    const bool wayland = offer.session.kind == Session::Kind::wayland;
    const bool sender = choice.wanted == QLatin1String("wtype") || choice.wanted == QLatin1String("portal")
        || choice.wanted == QLatin1String("uinput");
#ifdef SAYVANE_HAVE_X11
    if (choice.open() && (choice.wanted == QLatin1String("x11") || (choice.automatic() && !wayland))) {
        if (!offer.xReachable)
            choice.reason = offer.noDisplay;
        else if (!offer.xtest)
            choice.reason =
                tr("the X display offers no XTEST, so no paste can be sent; the text stays on the clipboard");
        else
            return std::make_shared<x11::X11InputInjector>();
    }
#endif
#ifdef SAYVANE_HAVE_WAYLAND
    // A session whose compositor does not answer takes no paste (a sender
    // asked for by name is still tried).
    if (choice.open() && choice.automatic() && wayland && !offer.compositor)
        choice.reason = tr("the Wayland compositor cannot be reached");
#endif
    if (choice.open() && (sender || (choice.automatic() && wayland))) {
        if (auto injector = chordInjector(offer, choice, clipboard))
            return injector;
    }
    return std::make_shared<null::NullInputInjector>(choice.fallback(offer.noDisplay));
}

std::shared_ptr<TextTyper> PasteChooser::typer(const SessionOffer& offer, const std::shared_ptr<InputInjector>& input)
{
#ifdef SAYVANE_HAVE_X11
    if (offer.session.kind != Session::Kind::wayland && offer.xReachable && offer.xtest)
        return std::make_shared<x11::X11TextTyper>(offer.clock);
#endif
#ifdef SAYVANE_HAVE_WAYLAND
    // wlroots: the virtual keyboard the chord goes through.
    if (offer.session.kind == Session::Kind::wayland && offer.compositor
        && wayland::WtypeChordSender::isOffered(*offer.compositor)) {
        const QString program = wayland::WtypeChordSender::findProgram();
        if (!program.isEmpty()) {
            // Between runs: a key held (where the keyboards may be read) and
            // the activated window (where the compositor lists them).
            wayland::WtypeTextTyper::Watch watch;
            const QString folder = evdev::EvdevDevice::inputFolder();
            watch.keyHeld = [folder] { return evdev::EvdevDevice::anyKeyDown(folder); };
            if (wayland::ToplevelWatcher::isOffered(*offer.compositor)) {
                auto watcher = std::make_shared<wayland::ToplevelWatcher>(offer.compositor);
                watch.focusedWindow = [watcher]() -> std::optional<QString> {
                    if (!watcher->isWatching())
                        return std::nullopt;
                    const std::optional<wayland::ToplevelWatcher::Window> window = watcher->activated();
                    return window ? window->id : QString();
                };
            }
            return std::make_shared<wayland::WtypeTextTyper>(program, true, offer.clock, std::move(watch));
        }
    }
#endif
    // KDE, GNOME: the portal session the chord goes through.
    if (auto* chords = dynamic_cast<ChordInjector*>(input.get())) {
        if (auto* session = dynamic_cast<portal::RemoteDesktopChordSender*>(chords->sender(QStringLiteral("portal")))) {
            portal::PortalTextTyper::Watch watch;
            const QString folder = evdev::EvdevDevice::inputFolder();
            watch.keyHeld = [folder] { return evdev::EvdevDevice::anyKeyDown(folder); };
            if (chords->capabilities().queryFocus) {
                watch.focusedWindow = [chords]() -> std::optional<QString> {
                    const InputInjector::Focus focus = chords->focusedWindow();
                    return focus.exists ? focus.windowClass : QString();
                };
            }
            return std::make_shared<portal::PortalTextTyper>(session, input, std::move(watch));
        }
    }
    (void)offer;
    return nullptr;
}

}  // namespace sayvane
