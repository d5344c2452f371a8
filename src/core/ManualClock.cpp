#include "core/ManualClock.h"

#include <algorithm>
#include <limits>

namespace sayvane {

class ManualClock::ManualTimer final : public Timer {
public:
    explicit ManualTimer(ManualClock* clock) : m_clock(clock) { m_clock->m_timers.push_back(this); }
    ~ManualTimer() override
    {
        if (!m_clock)
            return;
        auto& timers = m_clock->m_timers;
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    }

    void start(std::chrono::milliseconds interval) override
    {
        m_interval = std::max<qint64>(0, interval.count());
        m_due = m_clock ? m_clock->m_elapsedMs + m_interval : 0;
        m_sequence = m_clock ? m_clock->m_nextSequence++ : 0;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    void fireDue()
    {
        if (!isSingleShot()) {
            // A zero interval would fire forever within one advance().
            m_due += std::max<qint64>(m_interval, 1);
            m_sequence = m_clock->m_nextSequence++;
        }
        fire();
    }

    ManualClock* m_clock;
    qint64 m_interval = 0;
    qint64 m_due = 0;
    qint64 m_sequence = 0;
    bool m_active = false;
};

ManualClock::ManualClock(QDateTime start) : m_wallStart(std::move(start)) {}

ManualClock::~ManualClock()
{
    for (ManualTimer* timer : m_timers)
        timer->m_clock = nullptr;
}

QDateTime ManualClock::now() const { return m_wallStart.addMSecs(m_elapsedMs); }

std::unique_ptr<Timer> ManualClock::createTimer() { return std::make_unique<ManualTimer>(this); }

void ManualClock::advance(std::chrono::milliseconds by)
{
    const qint64 target = m_elapsedMs + std::max<qint64>(0, by.count());
    for (;;) {
        ManualTimer* next = nullptr;
        for (ManualTimer* timer : m_timers) {
            if (!timer->m_active || timer->m_due > target)
                continue;
            if (!next || timer->m_due < next->m_due
                || (timer->m_due == next->m_due && timer->m_sequence < next->m_sequence))
                next = timer;
        }
        if (!next)
            break;
        m_elapsedMs = std::max(m_elapsedMs, next->m_due);
        next->fireDue();
    }
    m_elapsedMs = target;
}

void ManualClock::setWallClock(const QDateTime& wall) { m_wallStart = wall.addMSecs(-m_elapsedMs); }

int ManualClock::activeTimerCount() const
{
    return static_cast<int>(
        std::count_if(m_timers.begin(), m_timers.end(), [](const ManualTimer* t) { return t->m_active; }));
}

}  // namespace sayvane
