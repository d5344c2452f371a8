#include "app/InstanceLock.h"

#include "config/PrivateFile.h"
#include "core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sayvane {

namespace {

// A display name as a piece of a file name: ":0" → "_0", "wayland-1" stays.
QString fileNameOf(const QString& display)
{
    QString name;
    for (const QChar c : display)
        name += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('.')
            ? c
            : QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("none") : name;
}

int openLockFile(const QByteArray& name)
{
    return ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
}

}  // namespace

InstanceLock::InstanceLock(QString path) : m_path(path.isEmpty() ? defaultPath() : std::move(path)) {}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);  // lets the lock go
}

QString InstanceLock::defaultPath()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        folder = Paths::logDir();
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    return folder + QStringLiteral("/sayvane-") + fileNameOf(display) + QStringLiteral(".lock");
}

InstanceLock::Outcome InstanceLock::acquire()
{
    if (m_fd >= 0)
        return Outcome::acquired;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const QByteArray name = QFile::encodeName(m_path);
    int fd = openLockFile(name);
    if (fd < 0 && errno == ELOOP && PrivateFile::removeLink(m_path))
        fd = openLockFile(name);
    if (fd < 0) {
        m_problem = QString::fromLocal8Bit(std::strerror(errno));
        return Outcome::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            char buffer[32] = {};
            const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
            m_holderPid = n > 0 ? QByteArray(buffer, int(n)).trimmed().toLongLong() : 0;
            ::close(fd);
            return Outcome::heldElsewhere;
        }
        ::close(fd);
        m_problem = QString::fromLocal8Bit(std::strerror(error));
        return Outcome::unavailable;
    }
    // Who holds it, for the message a second launch prints.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) < 0)
        m_problem = QString::fromLocal8Bit(std::strerror(errno));
    m_fd = fd;
    return Outcome::acquired;
}

}  // namespace sayvane
