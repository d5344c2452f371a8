#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace sayvane {

// Who listens on a loopback TCP port, read from /proc: the kernel's socket
// tables (/proc/net/tcp and tcp6) name each listening socket by its inode,
// and /proc/<pid>/fd shows which process holds which socket. Only sockets
// that take connections to 127.0.0.1 count (bound to 127.0.0.1, to any
// address, or to the IPv6 forms of those).
namespace ListeningSockets {

// The inodes of the sockets listening on `port`.
QSet<quint64> onPort(int port);
// Whether anything listens on `port`.
bool inUse(int port);
// The inodes of the sockets process `pid` holds open (none when its files
// cannot be read).
QSet<quint64> heldBy(qint64 pid);
// Whether something listens on `port` and every such socket is held by
// process `pid`.
bool ownedBy(qint64 pid, int port);
// The processes holding a socket that listens on `port`, as far as their
// files can be read.
QList<qint64> holders(int port);

// The name of the program process `pid` runs: the file name of its
// executable, or the kernel's short name for it when the executable cannot
// be read. Empty when the process is gone.
QString executableName(qint64 pid);
// The real user id of process `pid`, or -1.
qint64 userOf(qint64 pid);

// One line of /proc/net/tcp or tcp6 read: the inode of a listening socket
// on `port` that takes loopback connections, or 0 for any other line.
quint64 listeningInode(const QByteArray& line, int port);

}  // namespace ListeningSockets

}  // namespace sayvane
