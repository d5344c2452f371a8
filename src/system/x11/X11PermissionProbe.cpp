#include "system/x11/X11PermissionProbe.h"

#include "system/x11/X11Display.h"

namespace sayvane::x11 {

DisplayOffer probeDisplay(const QByteArray& displayName)
{
    DisplayOffer offer;
    X11Display display(displayName);
    if (!display.open())
        return offer;
    offer.reachable = true;
    offer.xinput2 = hasXInput2(display.get());
    offer.xtest = hasXTest(display.get());
    return offer;
}

X11PermissionProbe::X11PermissionProbe(QByteArray displayName) : m_displayName(std::move(displayName)) {}

bool X11PermissionProbe::keyboardAccess() { return probeDisplay(m_displayName).xinput2; }

QString X11PermissionProbe::whatItChecks() const { return tr("raw key events from the X server (XInput 2)"); }

QString X11PermissionProbe::howToGrant() const
{
    return tr("The X server offers Sayvane no raw key events (XInput 2.0 or later), so it cannot hear its key. "
              "Log in to a desktop session whose X server has XInput 2, or bind “sayvane --press” and "
              "“sayvane --release” (or “sayvane --toggle”) to a key in your desktop's keyboard shortcuts.");
}

}  // namespace sayvane::x11
