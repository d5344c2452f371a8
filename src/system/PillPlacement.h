#pragma once

#include "core/BackendInfo.h"

namespace sayvane {

// How the recording pill can be put on this desktop: whether it can be
// shown at all, whether window transparency shows what lies beneath (a
// compositor), and how the window is kept out of the window manager's way.
class PillPlacement : public PlatformBackend {
public:
    ~PillPlacement() override;

    virtual bool canShow() const = 0;
    // Transparent pixels show what lies beneath; otherwise the pill needs a
    // shape mask to look anything but rectangular.
    virtual bool compositing() const = 0;
    // The window bypasses the window manager (override-redirect), so
    // nothing can decide to focus or decorate it.
    virtual bool bypassWindowManager() const = 0;
    // Whether raising the window means anything (in-memory platforms have
    // no stacking order).
    virtual bool raisesWindows() const = 0;

    // A composited desktop with no window manager rules of its own (and, on
    // Qt's in-memory platforms, no stacking); used where no platform layer
    // chose one (the pill's own tests, screenshots).
    static PillPlacement& standard();
};

}  // namespace sayvane
