#pragma once

#include "core/BackendInfo.h"

namespace sayvane {

// Whether Sayvane may listen to the keyboard and synthesise keys here
// ("accessibility" in the permission rows): on X11, a display that offers
// XInput 2.0 or later and XTest.
class PermissionProbe : public PlatformBackend {
public:
    ~PermissionProbe() override;

    // `prompt` asks the desktop to prompt the user where it can (no
    // desktop does here).
    virtual bool keyboardAccess(bool prompt = false) = 0;
};

}  // namespace sayvane
