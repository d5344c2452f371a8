#include "transcription/ListeningSockets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace sayvane::ListeningSockets {

namespace {

constexpr const char* kListen = "0A";  // TCP_LISTEN in the tables' "st" column

// Addresses as the tables print them: each 32-bit word in host order, hex.
bool acceptsLoopback(const QByteArray& address)
{
    static const QByteArray v4Any = "00000000";
    static const QByteArray v4Loopback = "0100007F";
    static const QByteArray v6Any(32, '0');
    static const QByteArray v6MappedLoopback = "0000000000000000FFFF00000100007F";
    static const QByteArray v6MappedAny = "0000000000000000FFFF000000000000";
    const QByteArray upper = address.toUpper();
    return upper == v4Any || upper == v4Loopback || upper == v6Any || upper == v6MappedLoopback || upper == v6MappedAny;
}

// The target of a symbolic link exactly as stored, or empty.
QByteArray linkTarget(const QString& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

QList<qint64> processIds()
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && pid > 0)
            pids.append(pid);
    }
    return pids;
}

}  // namespace

quint64 listeningInode(const QByteArray& line, int port)
{
    // "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ..."
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 10 || fields.at(3) != kListen)
        return 0;
    const QByteArray& local = fields.at(1);
    const qsizetype colon = local.indexOf(':');
    if (colon < 0)
        return 0;
    bool ok = false;
    if (local.mid(colon + 1).toInt(&ok, 16) != port || !ok || !acceptsLoopback(local.left(colon)))
        return 0;
    const quint64 inode = fields.at(9).toULongLong(&ok);
    return ok ? inode : 0;
}

QSet<quint64> onPort(int port)
{
    QSet<quint64> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Files under /proc report no size; readAll reads them to their end.
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (const quint64 inode = listeningInode(line, port))
                inodes.insert(inode);
        }
    }
    return inodes;
}

bool inUse(int port) { return !onPort(port).isEmpty(); }

QSet<quint64> heldBy(qint64 pid)
{
    QSet<quint64> inodes;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList fds = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : fds) {
        const QByteArray target = linkTarget(folder + QLatin1Char('/') + fd);
        if (!target.startsWith("socket:[") || !target.endsWith(']'))
            continue;
        bool ok = false;
        const quint64 inode = target.mid(8, target.size() - 9).toULongLong(&ok);
        if (ok)
            inodes.insert(inode);
    }
    return inodes;
}

bool ownedBy(qint64 pid, int port)
{
    const QSet<quint64> listening = onPort(port);
    if (listening.isEmpty() || pid <= 0)
        return false;
    const QSet<quint64> held = heldBy(pid);
    for (quint64 inode : listening) {
        if (!held.contains(inode))
            return false;
    }
    return true;
}

QList<qint64> holders(int port)
{
    QList<qint64> result;
    const QSet<quint64> listening = onPort(port);
    if (listening.isEmpty())
        return result;
    for (qint64 pid : processIds()) {
        if (heldBy(pid).intersects(listening))
            result.append(pid);
    }
    return result;
}

QString executableName(qint64 pid)
{
    QByteArray target = linkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // A program replaced on disk while it runs reads "<path> (deleted)".
    if (target.endsWith(" (deleted)"))
        target.chop(10);
    if (!target.isEmpty())
        return QFileInfo(QFile::decodeName(target)).fileName();
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

qint64 userOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Uid:")) {
            bool ok = false;
            const qint64 uid = line.mid(4).simplified().split(' ').value(0).toLongLong(&ok);
            return ok ? uid : -1;
        }
    }
    return -1;
}

}  // namespace sayvane::ListeningSockets
