#pragma once

#include "core/ManualClock.h"
#include "support/TestHome.h"

#include <QDeadlineTimer>

#include <chrono>
#include <functional>

namespace sayvane::test {

// Runs the event loop and moves `clock` on by `step` every few
// milliseconds, until `done` holds or `realTimeoutMs` of real time pass.
// Clock steps only fire timers that are due, so they add no work of their
// own: for parts that wait both on the clock (polls, restarts) and on
// another process.
inline bool driveClock(ManualClock& clock, const std::function<bool()>& done, int realTimeoutMs = 8000,
                       std::chrono::milliseconds step = std::chrono::milliseconds(500))
{
    QDeadlineTimer deadline(realTimeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        waitUntil([] { return false; }, 5);
        if (!done())
            clock.advance(step);
    }
    return true;
}

}  // namespace sayvane::test
