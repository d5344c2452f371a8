#include "config/ConfigFile.h"

#include "config/PrivateFile.h"

#include <QCoreApplication>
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
    return PrivateFile::readOpened(fd, maxBytes, QStringLiteral("larger than 1 MB"));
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

namespace {

QString errnoText(int error) { return QString::fromLocal8Bit(strerror(error)); }

// Why the file at `target` (a write's real target) must not be replaced;
// empty when it may be.
QString refusal(const QString& path, const QString& target)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(target).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    const QString name = QFileInfo(path).fileName();
    return target == path ? QCoreApplication::translate("ConfigFile", "%1 is not a regular file").arg(name)
                          : QCoreApplication::translate("ConfigFile", "%1 is a link to %2, which is not a regular file")
                                .arg(name, target);
}

// Writes `bytes` into a new temporary file beside `target`, owner-only from
// its first byte. Returns its name, or an empty name and `reason`.
QByteArray writeTemporary(const QByteArray& target, const QByteArray& bytes, QString& reason)
{
    QByteArray pattern = target + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        reason = errnoText(errno);
        return {};
    }
    int error = 0;
    if (::fchmod(fd, 0600) != 0 || !PrivateFile::writeAll(fd, bytes) || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(pattern.constData());
        reason = errnoText(error);
        return {};
    }
    return pattern;
}

}  // namespace

bool write(const QString& path, const QByteArray& bytes, QString* reason)
{
    // The file holds API keys, so it must never be readable by others, not
    // even for a moment: the bytes go into a temporary file that mkstemp
    // creates with mode 0600 beside the real file, which then replaces it in
    // one rename.
    QString why;
    const auto fail = [&] {
        if (reason)
            *reason = why;
        return false;
    };
    const QString targetPath = writeTarget(path);
    why = refusal(path, targetPath);
    if (!why.isEmpty())
        return fail();
    const QByteArray target = QFile::encodeName(targetPath);
    const QByteArray temporary = writeTemporary(target, bytes, why);
    if (temporary.isEmpty())
        return fail();
    if (::rename(temporary.constData(), target.constData()) != 0) {
        why = errnoText(errno);
        ::unlink(temporary.constData());
        return fail();
    }
    ::chmod(target.constData(), 0600);
    return true;
}

QString writeProblem(const QString& path, qsizetype size)
{
    const QString targetPath = writeTarget(path);
    QString why = refusal(path, targetPath);
    if (!why.isEmpty())
        return why;
    const QByteArray temporary = writeTemporary(QFile::encodeName(targetPath), QByteArray(size, ' '), why);
    if (!temporary.isEmpty())
        ::unlink(temporary.constData());
    return why;
}

std::optional<unsigned> tightenToOwnerOnly(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<unsigned> earlier;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0177) != 0 && ::fchmod(fd, 0600) == 0)
        earlier = info.st_mode & 07777;
    ::close(fd);
    return earlier;
}

}  // namespace sayvane::ConfigFile
