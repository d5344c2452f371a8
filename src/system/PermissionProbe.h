#pragma once

#include "core/BackendInfo.h"

#include <QString>

namespace sayvane {

// Keyboard access: whether the key source of this session can hear the
// dictation key. Linux keeps no per-application permission for it and has
// no dialog to ask for it: on X11 the X server hands raw key events
// (XInput 2) to every client; under Wayland the keyboards in /dev/input
// must be readable by this user (the `input` group), else the key comes
// only through the trigger bound in the desktop's shortcuts.
class PermissionProbe : public PlatformBackend {
public:
    ~PermissionProbe() override;

    // Whether the key can be heard now.
    virtual bool keyboardAccess() = 0;

    // What the probe checks, as a phrase for the Settings row ("raw key
    // events from the X server (XInput 2)").
    virtual QString whatItChecks() const = 0;

    // What the user can do while access is missing, in a few sentences.
    virtual QString howToGrant() const = 0;

    // Whether access can go missing (or come) while Sayvane runs, so that
    // it is worth a step of its own in the Welcome window. On X11 it
    // cannot: the X server either offers raw key events or does not.
    virtual bool canChange() const { return true; }
};

}  // namespace sayvane
