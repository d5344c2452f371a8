#include "platform/PermissionsChooser.h"

#include "core/BackendInfo.h"
#include "platform/SessionOffer.h"
#include "system/evdev/EvdevDevice.h"
#include "system/evdev/EvdevPermissionProbe.h"
#include "system/null/NullBackends.h"
#include "system/portal/GlobalShortcutsPermissionProbe.h"

#ifdef SAYVANE_HAVE_X11
#include "system/x11/X11PermissionProbe.h"
#endif

namespace sayvane {

std::shared_ptr<PermissionProbe> PermissionsChooser::choose(const SessionOffer& offer, const BackendInfo& keys)
{
    ServiceChoice choice = offer.choice(QStringLiteral("permissions"));
    const Session& session = offer.session;
    QString family = choice.wanted;
    if (family.isEmpty()) {
        if (keys.name == QLatin1String("x11") || session.kind == Session::Kind::x11)
            family = QStringLiteral("x11");
        if (keys.name == QLatin1String("evdev") || keys.name == QLatin1String("trigger")
            || (keys.name == QLatin1String("none") && session.kind == Session::Kind::wayland))
            family = QStringLiteral("evdev");
    }
#ifdef SAYVANE_HAVE_X11
    if (choice.open() && family == QLatin1String("x11")) {
        if (offer.xReachable)
            return std::make_shared<x11::X11PermissionProbe>();
        choice.reason = offer.noDisplay;
    }
#endif
    // The desktop's shortcuts read no keyboard.
    if (choice.open() && family.isEmpty() && keys.name == QLatin1String("portal"))
        return std::make_shared<portal::GlobalShortcutsPermissionProbe>();
    if (choice.open() && family == QLatin1String("evdev"))
        return std::make_shared<evdev::EvdevPermissionProbe>(evdev::EvdevDevice::inputFolder());
    return std::make_shared<null::NullPermissionProbe>(choice.fallback(offer.noDisplay));
}

}  // namespace sayvane
