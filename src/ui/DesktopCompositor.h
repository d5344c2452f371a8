#pragma once

namespace sayvane {

// Whether the desktop composites windows, i.e. whether a window's
// transparent pixels show what lies beneath it. Without a compositor a
// window needs a shape mask to look anything but rectangular.
namespace DesktopCompositor {

bool isActive();

}  // namespace DesktopCompositor

}  // namespace sayvane
