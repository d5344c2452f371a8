#pragma once

#include "core/BackendInfo.h"

#include <functional>

namespace sayvane {

// Tells when the computer has woken from sleep (logind on the system bus).
class SleepWatcher : public PlatformBackend {
public:
    ~SleepWatcher() override;

    // Starts watching; `onWake` runs on the main thread after each wake.
    virtual void start(std::function<void()> onWake) = 0;
};

}  // namespace sayvane
