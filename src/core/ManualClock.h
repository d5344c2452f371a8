#pragma once

#include "core/Clock.h"

#include <vector>

namespace sayvane {

// A clock that only moves when told to. Timers fire from advance(), in the
// order of their due times (creation order for ties), with now() set to each
// timer's due time while its callback runs.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
    ~ManualClock() override;

    QDateTime now() const override;
    qint64 monotonicMs() const override { return m_elapsedMs; }
    std::unique_ptr<Timer> createTimer() override;

    // Moves time forward, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds by);
    // Sets the wall clock without moving monotonic time or firing timers
    // (the user changed the system clock).
    void setWallClock(const QDateTime& wall);

    // Number of timers currently running.
    int activeTimerCount() const;

private:
    class ManualTimer;
    friend class ManualTimer;

    QDateTime m_wallStart;
    qint64 m_elapsedMs = 0;
    qint64 m_nextSequence = 0;
    std::vector<ManualTimer*> m_timers;
};

}  // namespace sayvane
