#include "system/wayland/PipeTransfer.h"

#include "core/Clock.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace sayvane::wayland {

namespace {

// write() that turns a reader who went away into EPIPE, without the SIGPIPE
// that would end the program: the signal is blocked around the write and a
// pending one taken back.
ssize_t writeWithoutSigpipe(int fd, const char* data, size_t size)
{
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    const ssize_t written = ::write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE) {
        const timespec now{0, 0};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return written;
}

}  // namespace

PipeTransfer::PipeTransfer(int fd, Clock& clock, std::chrono::milliseconds deadline, QObject* parent)
    : QObject(parent), m_fd(fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_deadline = clock.createTimer();
    m_deadline->setSingleShot(true);
    m_deadline->setCallback([this] { finish(false); });
    m_deadline->start(deadline);
}

PipeTransfer::~PipeTransfer()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

PipeTransfer* PipeTransfer::read(int fd, qint64 limit, std::chrono::milliseconds deadline, Clock& clock, ReadDone done,
                                 QObject* parent, std::chrono::milliseconds longest)
{
    auto* transfer = new PipeTransfer(fd, clock, deadline, parent);
    transfer->m_clock = &clock;
    transfer->m_idle = deadline;
    transfer->m_endsByMs = clock.monotonicMs() + std::max(deadline, longest).count();
    transfer->m_limit = limit;
    transfer->m_readDone = std::move(done);
    transfer->m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(transfer->m_notifier.get(), &QSocketNotifier::activated, transfer, [transfer] { transfer->readSome(); });
    return transfer;
}

PipeTransfer* PipeTransfer::write(int fd, QByteArray data, std::chrono::milliseconds deadline, Clock& clock,
                                  WriteDone done, QObject* parent)
{
    auto* transfer = new PipeTransfer(fd, clock, deadline, parent);
    transfer->m_writing = true;
    transfer->m_data = std::move(data);
    transfer->m_writeDone = std::move(done);
    transfer->m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(transfer->m_notifier.get(), &QSocketNotifier::activated, transfer, [transfer] { transfer->writeSome(); });
    return transfer;
}

void PipeTransfer::readSome()
{
    char buffer[65536];
    bool progress = false;
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got > 0) {
            m_data.append(buffer, got);
            progress = true;
            if (m_data.size() > m_limit) {
                m_tooLarge = true;
                return finish(false);
            }
            continue;
        }
        if (got == 0)
            return finish(true);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return finish(false);
        break;
    }
    // A writer that keeps sending gets its idle time again, up to the end.
    if (progress && m_clock) {
        const qint64 left = m_endsByMs - m_clock->monotonicMs();
        m_deadline->start(std::chrono::milliseconds(std::clamp<qint64>(left, 0, m_idle.count())));
    }
}

void PipeTransfer::writeSome()
{
    while (m_written < m_data.size()) {
        const ssize_t put =
            writeWithoutSigpipe(m_fd, m_data.constData() + m_written, size_t(m_data.size() - m_written));
        if (put > 0) {
            m_written += put;
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        return finish(false);
    }
    finish(true);
}

void PipeTransfer::waitFor(std::chrono::milliseconds limit)
{
    using namespace std::chrono;
    const auto until = steady_clock::now() + limit;
    while (!m_finished) {
        const auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
        if (left <= 0)
            return;
        pollfd pfd{m_fd, short(m_writing ? POLLOUT : POLLIN), 0};
        if (::poll(&pfd, 1, int(left)) < 0 && errno != EINTR)
            return;
        if (m_writing)
            writeSome();
        else
            readSome();
    }
}

void PipeTransfer::finish(bool complete)
{
    if (m_finished)
        return;
    m_finished = true;
    m_deadline->stop();
    if (m_notifier)
        m_notifier->setEnabled(false);
    ::close(m_fd);
    m_fd = -1;
    if (m_writing) {
        if (m_writeDone)
            m_writeDone(complete);
    } else if (m_readDone) {
        const End end = complete ? End::complete : m_tooLarge ? End::tooLarge : End::cutShort;
        QByteArray data = complete ? std::move(m_data) : QByteArray();
        m_readDone(end, std::move(data));
    }
    deleteLater();
}

}  // namespace sayvane::wayland
