#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace sayvane {

// Turns a POSIX signal into a call on the main thread: the handler only
// writes the signal number into a pipe, and a QSocketNotifier reads it from
// the event loop. Each delivery of the signal calls `onSignal` again.
class SignalBridge final : public QObject {
    Q_OBJECT

public:
    SignalBridge(int signalNumber, std::function<void()> onSignal, QObject* parent = nullptr);
    ~SignalBridge() override;

    int signalNumber() const { return m_signal; }
    bool isActive() const { return m_notifier != nullptr; }

private:
    void readPending();

    int m_signal;
    std::function<void()> m_onSignal;
    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace sayvane
