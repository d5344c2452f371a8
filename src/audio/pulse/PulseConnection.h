#pragma once

#include <QList>
#include <QString>

#include <pulse/pulseaudio.h>

#include <functional>
#include <optional>

namespace sayvane::pulse {

// One libpulse client connection with its own threaded main loop. The
// constructor connects (waiting a bounded time); every query here is
// synchronous and made from the caller's thread, never from the loop's.
class PulseConnection {
public:
    explicit PulseConnection(int timeoutMs = 2000);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    bool isReady() const;
    pa_threaded_mainloop* mainloop() const { return m_mainloop; }
    pa_context* context() const { return m_context; }
    int timeoutMs() const { return m_timeoutMs; }

    // libpulse's code and text for the last failure on this connection.
    int lastError() const;
    QString lastErrorText() const;

    // Holds the loop's lock for a scope.
    class Lock {
    public:
        explicit Lock(const PulseConnection& c) : m_loop(c.m_mainloop) { pa_threaded_mainloop_lock(m_loop); }
        ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

    // With the lock held: waits until `done` is true or the time-out passes,
    // and returns `done()`. Loop callbacks wake it with pa_threaded_mainloop_signal.
    bool waitLocked(const std::function<bool()>& done, int timeoutMs);

    struct SourceInfo {
        QString name;
        QString description;
        pa_sample_spec sampleSpec{};
        pa_channel_map channelMap{};
        bool isMonitor = false;
    };

    // The server's default source name; nothing when unset or unreachable.
    std::optional<QString> defaultSourceName();
    std::optional<SourceInfo> sourceInfo(const QString& name);
    // Every source of the server, monitors included, in the server's order.
    QList<SourceInfo> sourceInfos();

private:
    static void onContextState(pa_context* context, void* self);

    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    int m_timeoutMs;
    int m_connectError = 0;
};

}  // namespace sayvane::pulse
