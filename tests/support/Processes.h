#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <signal.h>

namespace sayvane::test {

// Running, and not a zombie waiting to be reaped.
inline bool processAlive(qint64 pid)
{
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) != "Z";
}

}  // namespace sayvane::test
