#include "config/ConfigFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sayvane::ConfigFile {

namespace {

// As many links as the kernel itself follows.
constexpr int kMaxLinks = 40;

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

Read unreadable(const char* problem)
{
    Read r;
    r.outcome = Read::Outcome::unreadable;
    r.problem = QString::fromLatin1(problem);
    return r;
}

}  // namespace

bool entryExists(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

Read read(const QString& path, qint64 maxBytes)
{
    // Non-blocking, so that opening a FIFO returns at once; whether it is a
    // regular file is then asked of what was opened, not of the name.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return Read{};
        return unreadable(errno == EACCES ? "not readable" : "cannot be opened");
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return unreadable("not a regular file");
    }
    if (info.st_size > maxBytes) {
        ::close(fd);
        return unreadable("larger than 1 MB");
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return unreadable("cannot be read");
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
        if (bytes.size() > maxBytes) {  // it grew while being read
            ::close(fd);
            return unreadable("larger than 1 MB");
        }
    }
    ::close(fd);
    Read r;
    r.outcome = Read::Outcome::read;
    r.bytes = bytes;
    return r;
}

QString writeTarget(const QString& path)
{
    QString current = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat info {};
        const QByteArray name = QFile::encodeName(current);
        if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        char buffer[4096];
        const ssize_t n = ::readlink(name.constData(), buffer, sizeof buffer - 1);
        if (n <= 0)
            return current;
        const QString target = QFile::decodeName(QByteArray(buffer, n));
        current = QDir::isAbsolutePath(target)
                      ? target
                      : QDir::cleanPath(QFileInfo(current).absolutePath() + QLatin1Char('/') + target);
    }
    return current;
}

bool write(const QString& path, const QByteArray& bytes)
{
    // The file holds API keys, so it must never be readable by others, not
    // even for a moment: the bytes go into a temporary file that mkstemp
    // creates with mode 0600 beside the real file, which then replaces it in
    // one rename.
    const QByteArray target = QFile::encodeName(writeTarget(path));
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
    ::chmod(target.constData(), 0600);
    return true;
}

}  // namespace sayvane::ConfigFile
