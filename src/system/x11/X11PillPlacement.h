#pragma once

#include "system/PillPlacement.h"

namespace sayvane::x11 {

// The pill as an override-redirect window on the X display Qt draws on;
// it composites when a compositing manager owns the _NET_WM_CM_Sn selection
// of the default screen.
class X11PillPlacement final : public PillPlacement {
public:
    BackendInfo backendInfo() const override { return {QStringLiteral("x11"), {}}; }
    bool canShow() const override { return true; }
    bool compositing() const override;
    bool bypassWindowManager() const override { return true; }
    bool raisesWindows() const override { return true; }
};

}  // namespace sayvane::x11
