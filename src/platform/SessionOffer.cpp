#include "platform/SessionOffer.h"

#ifdef SAYVANE_HAVE_X11
#include "system/x11/X11PermissionProbe.h"
#endif
#ifdef SAYVANE_HAVE_WAYLAND
#include "system/wayland/WaylandConnection.h"
#endif

namespace sayvane {

SessionOffer::SessionOffer(const Session& detected, Clock& time, QMap<QString, QString> wanted)
    : session(detected), clock(time), overrides(std::move(wanted))
{
#ifdef SAYVANE_HAVE_WAYLAND
    if (session.kind == Session::Kind::wayland)
        compositor = wayland::WaylandConnection::open(kProbeTimeoutMs);
#endif
#ifdef SAYVANE_HAVE_X11
    if (session.hasX11Display()) {
        const x11::DisplayOffer offer = x11::probeDisplay();
        xReachable = offer.reachable;
        xinput2 = offer.xinput2;
        xtest = offer.xtest;
    }
    noDisplay = session.kind == Session::Kind::wayland
        ? tr("this Wayland session has no X server (XWayland) to work through")
        : tr("no X display here; log in to an X11 session");
#else
    noDisplay = tr("this build has no X11 support; rebuild with SAYVANE_WITH_X11=ON");
#endif
}

}  // namespace sayvane
