#include "core/Clock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace sayvane {

Timer::~Timer() = default;

void Timer::fire()
{
    if (m_singleShot)
        stop();
    // Copy first: the callback may destroy this timer.
    auto callback = m_callback;
    if (callback)
        callback();
}

Clock::~Clock() = default;

namespace {

class SystemTimer final : public Timer {
public:
    SystemTimer()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { fire(); });
    }

    void start(std::chrono::milliseconds interval) override
    {
        m_timer.setSingleShot(isSingleShot());
        m_timer.start(interval);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class SystemClock final : public Clock {
public:
    SystemClock() { m_elapsed.start(); }

    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_elapsed.elapsed(); }
    std::unique_ptr<Timer> createTimer() override { return std::make_unique<SystemTimer>(); }

private:
    QElapsedTimer m_elapsed;
};

// Owns a single-shot timer until it has fired or its context is gone.
class SingleShotHolder final : public QObject {
public:
    SingleShotHolder(std::unique_ptr<Timer> timer, QObject* context)
        : m_timer(std::move(timer)), m_context(context), m_hasContext(context != nullptr)
    {}

    void arm(std::chrono::milliseconds delay, std::function<void()> callback)
    {
        m_timer->setSingleShot(true);
        m_timer->setCallback([this, callback = std::move(callback)] {
            const bool contextAlive = !m_hasContext || !m_context.isNull();
            deleteLater();
            if (contextAlive)
                callback();
        });
        m_timer->start(delay);
    }

private:
    std::unique_ptr<Timer> m_timer;
    QPointer<QObject> m_context;
    bool m_hasContext;
};

}  // namespace

void Clock::singleShot(std::chrono::milliseconds delay, QObject* context, std::function<void()> callback)
{
    auto* holder = new SingleShotHolder(createTimer(), context);
    if (context) {
        // Dropped together with its context, so the callback never runs late.
        QObject::connect(context, &QObject::destroyed, holder, [holder] { delete holder; });
    }
    holder->arm(delay, std::move(callback));
}

double Clock::secondsSinceEpoch() const { return static_cast<double>(now().toMSecsSinceEpoch()) / 1000.0; }

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

}  // namespace sayvane
