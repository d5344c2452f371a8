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

bool X11PermissionProbe::keyboardAccess(bool)
{
    const DisplayOffer offer = probeDisplay(m_displayName);
    return offer.xinput2 && offer.xtest;
}

}  // namespace sayvane::x11
