#pragma once

#include "config/Config.h"
#include "system/TextInjector.h"

#include <QString>

namespace sayvane {

// Which application profile a dictation follows, and the settings it then
// uses. A window class is X11's "instance/class" (WM_CLASS) or a Wayland
// app id; an empty one is unknown.
class ProfileChooser final {
public:
    // The first profile naming the window's instance or class (without
    // regard to case), or, for a "terminals" profile, any terminal emulator
    // the paste knows; null where none matches or the window is unknown.
    static const AppProfile* chooseFor(const QList<AppProfile>& profiles, const QString& windowClass);
    // `config` with the profile's choices in place of the general ones.
    static Config applied(const Config& config, const AppProfile* profile);
    // Both: the settings of a dictation into that window.
    static Config forWindow(const Config& config, const QString& windowClass);
    // How the profile's text is delivered (as the general settings say
    // without a profile).
    static TextInjector::Delivery delivery(const AppProfile* profile);
};

}  // namespace sayvane
