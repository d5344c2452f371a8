#include "app/SignalBridge.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace sayvane {

namespace {

constexpr int kMaxSignal = 65;
std::atomic<int> g_writeFd[kMaxSignal];

void handler(int signalNumber)
{
    const int savedErrno = errno;
    if (signalNumber > 0 && signalNumber < kMaxSignal) {
        const int fd = g_writeFd[signalNumber].load();
        if (fd >= 0) {
            const char byte = static_cast<char>(signalNumber);
            [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
        }
    }
    errno = savedErrno;
}

}  // namespace

SignalBridge::SignalBridge(int signalNumber, std::function<void()> onSignal, QObject* parent)
    : QObject(parent), m_signal(signalNumber), m_onSignal(std::move(onSignal))
{
    if (signalNumber <= 0 || signalNumber >= kMaxSignal)
        return;
    if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    g_writeFd[signalNumber].store(m_fds[1]);
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalBridge::readPending);

    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}

SignalBridge::~SignalBridge()
{
    if (m_fds[1] >= 0) {
        // Back to ignoring the signal: a late one must not kill the process
        // half-way through its orderly exit.
        ::signal(m_signal, SIG_IGN);
        g_writeFd[m_signal].store(-1);
        delete m_notifier;
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
}

void SignalBridge::readPending()
{
    char buffer[64];
    int count = 0;
    ssize_t n;
    while ((n = ::read(m_fds[0], buffer, sizeof buffer)) > 0)
        count += static_cast<int>(n);
    for (int i = 0; i < count; ++i) {
        if (m_onSignal)
            m_onSignal();
    }
}

}  // namespace sayvane
