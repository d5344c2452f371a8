#include "config/PrivateFile.h"

#include "config/Log.h"
#include "core/Paths.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sayvane::PrivateFile {

namespace {

Read unreadable(const QString& problem)
{
    Read r;
    r.outcome = Read::Outcome::unreadable;
    r.problem = problem;
    return r;
}

}  // namespace

bool isLink(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool removeLink(const QString& path)
{
    if (!isLink(path))
        return false;
    const bool removed = ::unlink(QFile::encodeName(path).constData()) == 0;
    Log::log(QStringLiteral("app: ") + (removed ? QStringLiteral("removed") : QStringLiteral("could not remove"))
             + QStringLiteral(" a symbolic link where a private file belongs: ") + Paths::withTilde(path));
    return true;
}

void keepRegularOrNothing(const QString& path)
{
    if (removeLink(path))
        return;
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
        return;
    const bool removed = ::unlink(name.constData()) == 0;
    Log::log(QStringLiteral("app: ") + (removed ? QStringLiteral("removed") : QStringLiteral("could not remove"))
             + QStringLiteral(" something that is not a file where a private file belongs: ") + Paths::withTilde(path));
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

Read read(const QString& path, qint64 maxBytes)
{
    // O_NOFOLLOW refuses a link in the last place of the path; non-blocking,
    // so that a FIFO opens at once and is then refused for what it is.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return Read{};
        if (errno == ELOOP && removeLink(path))
            return Read{};
        return unreadable(errno == EACCES ? QStringLiteral("not readable") : QStringLiteral("cannot be opened"));
    }
    return readOpened(fd, maxBytes, QStringLiteral("too large"));
}

Read readOpened(int fd, qint64 maxBytes, const QString& tooLarge)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return unreadable(QStringLiteral("not a regular file"));
    }
    if (info.st_size > maxBytes) {
        ::close(fd);
        return unreadable(tooLarge);
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return unreadable(QStringLiteral("cannot be read"));
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
        if (bytes.size() > maxBytes) {  // it grew while being read
            ::close(fd);
            return unreadable(tooLarge);
        }
    }
    ::close(fd);
    Read r;
    r.outcome = Read::Outcome::read;
    r.bytes = std::move(bytes);
    return r;
}

bool write(const QString& path, const QByteArray& bytes)
{
    removeLink(path);
    // mkstemp makes the temporary file 0600; rename() replaces whatever name
    // is at `path` and never follows it.
    const QByteArray target = QFile::encodeName(path);
    QByteArray pattern = target + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(pattern.constData(), target.constData()) != 0) {
        ::unlink(pattern.constData());
        return false;
    }
    return true;
}

void tighten(const QString& path)
{
    if (removeLink(path))
        return;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0077) != 0 && ::fchmod(fd, 0600) == 0)
        Log::log(QStringLiteral("app: %1 was open to others (mode %2): made owner-only")
                     .arg(Paths::withTilde(path))
                     .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0')));
    ::close(fd);
}

}  // namespace sayvane::PrivateFile
