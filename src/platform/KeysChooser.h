#pragma once

#include "core/BackendInfo.h"
#include "system/KeyEventSource.h"

#include <QCoreApplication>

#include <functional>
#include <memory>

namespace sayvane {

class SessionOffer;

// The dictation key: XInput2 raw key events in an X11 session; under
// Wayland the desktop's GlobalShortcuts portal where it offers one, else the
// keyboards in /dev/input, or, when none may be read, only the trigger
// (`sayvane --press` bound to a key by the desktop). The evdev source is
// made either way, so that access granted later is used without a relaunch.
class KeysChooser final {
    Q_DECLARE_TR_FUNCTIONS(KeysChooser)

public:
    struct Result {
        std::function<std::unique_ptr<KeyEventSource>()> makeKeySource;
        BackendInfo info;
    };
    static Result choose(const SessionOffer& offer);
};

}  // namespace sayvane
