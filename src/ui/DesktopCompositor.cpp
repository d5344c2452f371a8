#include "ui/DesktopCompositor.h"

#include "ui/x11/X11Compositor.h"

#include <QGuiApplication>

namespace sayvane::DesktopCompositor {

bool isActive()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return x11::compositorActive();
    // Wayland always composites; the offscreen and other in-process
    // platforms render translucency into their own buffers.
    return true;
}

}  // namespace sayvane::DesktopCompositor
