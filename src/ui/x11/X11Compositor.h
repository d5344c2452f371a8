#pragma once

namespace sayvane::x11 {

// True when a compositing manager owns the _NET_WM_CM_Sn selection of the
// default screen of the application's X display.
bool compositorActive();

}  // namespace sayvane::x11
