#include "support/evdev/PipeKeyboard.h"

#include <QDir>
#include <QFile>

#include <linux/input.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sayvane::test {

PipeKeyboard::PipeKeyboard(const QString& folder, const QString& name) : m_path(QDir(folder).filePath(name))
{
    plugIn();
}

PipeKeyboard::~PipeKeyboard() { unplug(); }

void PipeKeyboard::plugIn()
{
    if (m_fd >= 0)
        return;
    const QByteArray path = QFile::encodeName(m_path);
    ::mkfifo(path.constData(), 0600);
    // Read and write: the open does not wait for a reader, and the pipe
    // stays open however often the source opens and closes it.
    m_fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

void PipeKeyboard::unplug()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    QFile::remove(m_path);
}

void PipeKeyboard::reconnect(const std::function<void()>& between)
{
    if (m_fd >= 0)
        ::close(m_fd);
    between();
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

void PipeKeyboard::record(int type, int code, int value)
{
    input_event event = {};
    event.type = static_cast<__u16>(type);
    event.code = static_cast<__u16>(code);
    event.value = value;
    if (m_fd >= 0)
        (void)::write(m_fd, &event, sizeof event);
}

void PipeKeyboard::key(int code, int value)
{
    record(EV_KEY, code, value);
    record(EV_SYN, SYN_REPORT, 0);
}

QList<PipeKeyboard::Record> PipeKeyboard::readRecords()
{
    QList<Record> records;
    input_event event = {};
    while (m_fd >= 0 && ::read(m_fd, &event, sizeof event) == ssize_t(sizeof event))
        records.append({event.type, event.code, event.value});
    return records;
}

void PipeKeyboard::dropped() { record(EV_SYN, SYN_DROPPED, 0); }

void PipeKeyboard::keyInTwoWrites(int code, int value, const std::function<void()>& between)
{
    input_event event = {};
    event.type = EV_KEY;
    event.code = static_cast<__u16>(code);
    event.value = value;
    const char* bytes = reinterpret_cast<const char*>(&event);
    const size_t half = sizeof event / 2;
    (void)::write(m_fd, bytes, half);
    between();
    (void)::write(m_fd, bytes + half, sizeof event - half);
    record(EV_SYN, SYN_REPORT, 0);
}

}  // namespace sayvane::test
