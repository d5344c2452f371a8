#pragma once

#include "core/BackendInfo.h"

#include <QString>

namespace sayvane {

// Whether Sayvane may listen to the keyboard and synthesise keys here
// ("accessibility" in the permission rows): on X11, a display that offers
// XInput 2.0 or later and XTest; under Wayland, a keyboard in /dev/input
// that may be read.
class PermissionProbe : public PlatformBackend {
public:
    ~PermissionProbe() override;

    // `prompt` asks the desktop to prompt the user where it can (no
    // desktop does here).
    virtual bool keyboardAccess(bool prompt = false) = 0;

    // How the user grants keyboard access here, in a few sentences, where
    // that takes more than the permission rows' usual advice (empty then).
    virtual QString howToGrant() const { return {}; }
};

}  // namespace sayvane
