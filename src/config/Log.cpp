#include "config/Log.h"

#include "core/Paths.h"

#include <QDateTime>
#include <QFile>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sayvane::Log {

namespace {

constexpr quint64 kRotateAbove = 1'000'000;

struct Record {
    QByteArray folder;  // the log folder when the line was logged
    QByteArray line;    // UTF-8, ending in a line feed
};

void mkpath(const QByteArray& folder)
{
    // Creating each level in turn, ignoring "already exists".
    for (qsizetype i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder.at(i) == '/')
            ::mkdir(folder.left(i).constData(), 0755);
    }
}

void writeRecord(const Record& record)
{
    mkpath(record.folder);
    const QByteArray live = record.folder + "/sayvane.log";
    const QByteArray old = record.folder + "/sayvane.log.1";

    struct stat info {};
    if (::stat(live.constData(), &info) == 0 && static_cast<quint64>(info.st_size) > kRotateAbove) {
        ::unlink(old.constData());
        ::rename(live.constData(), old.constData());
    }

    // Never appended through a link: one found there is removed first.
    int fd = ::open(live.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0 && errno == ELOOP && ::unlink(live.constData()) == 0)
        fd = ::open(live.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return;
    const char* data = record.line.constData();
    qsizetype left = record.line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data += n;
        left -= n;
    }
    ::close(fd);
}

// One thread that owns all file work, fed through a queue.
class Worker {
public:
    Worker() : m_thread([this] { run(); }) {}

    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();  // drains what is still queued first
    }

    void submit(Record record)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(record));
            ++m_submitted;
        }
        m_wake.notify_one();
    }

    void flush()
    {
        std::unique_lock lock(m_mutex);
        const quint64 target = m_submitted;
        m_done.wait(lock, [&] { return m_written >= target; });
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty() && m_stopping)
                return;
            std::deque<Record> batch;
            batch.swap(m_queue);
            lock.unlock();
            for (const Record& record : batch)
                writeRecord(record);
            lock.lock();
            m_written += batch.size();
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Record> m_queue;
    quint64 m_submitted = 0;
    quint64 m_written = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

Worker& worker()
{
    // Destroyed at exit, after writing every record still queued.
    static Worker instance;
    return instance;
}

}  // namespace

void log(const QString& message)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Record record;
    record.folder = QFile::encodeName(dir());
    record.line = (stamp + QLatin1Char(' ') + message + QLatin1Char('\n')).toUtf8();
    worker().submit(std::move(record));
}

QString dir() { return Paths::logDir(); }

void flush() { worker().flush(); }

}  // namespace sayvane::Log
