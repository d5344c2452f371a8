#include "system/evdev/EvdevPermissionProbe.h"

#include "system/evdev/EvdevDevice.h"

namespace sayvane::evdev {

EvdevPermissionProbe::EvdevPermissionProbe(QString folder) : m_folder(std::move(folder)) {}

bool EvdevPermissionProbe::keyboardAccess() { return EvdevDevice::survey(m_folder).readableKeyboards > 0; }

QString EvdevPermissionProbe::whatItChecks() const
{
    return tr("a keyboard in %1 that this user may read").arg(m_folder);
}

QString EvdevPermissionProbe::grantText()
{
    return tr("Under Wayland, Sayvane hears its key by reading the keyboards in /dev/input, which "
              "takes membership of the “input” group: run “sudo usermod -aG input $USER”, then log "
              "out and back in. Be aware that every program you run can then read every key typed "
              "on this computer, passwords included. Without it, bind “sayvane --press” and "
              "“sayvane --release” (or “sayvane --toggle”) to a key in your desktop's keyboard "
              "shortcuts.");
}

}  // namespace sayvane::evdev
