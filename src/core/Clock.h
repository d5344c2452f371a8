#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace sayvane {

// A timer made by a Clock. It lives on the thread that created it (the main
// thread in practice) and calls its callback there.
class Timer {
public:
    virtual ~Timer();

    // Starts or restarts the timer; it fires after `interval`, and keeps
    // firing at that interval unless it is single-shot.
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    void setCallback(std::function<void()> callback) { m_callback = std::move(callback); }

protected:
    // Calls the callback. The callback may stop, restart or even destroy
    // this timer; nothing of the timer is touched after it returns.
    void fire();

private:
    bool m_singleShot = false;
    std::function<void()> m_callback;
};

// The source of "now" and of timers. Components take a Clock& so that tests
// can hand them a ManualClock and move time forward without waiting.
class Clock {
public:
    virtual ~Clock();

    // Wall-clock time, for timestamps that are stored or shown.
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that never jumps, for measuring durations.
    virtual qint64 monotonicMs() const = 0;
    virtual std::unique_ptr<Timer> createTimer() = 0;

    // Runs `callback` once after `delay` on this thread, unless `context`
    // has been destroyed by then. `context` may be null.
    void singleShot(std::chrono::milliseconds delay, QObject* context, std::function<void()> callback);

    // Seconds since the Unix epoch, with fractions, from now().
    double secondsSinceEpoch() const;

    // The real clock, backed by QTimer and the system time.
    static Clock& system();
};

}  // namespace sayvane
