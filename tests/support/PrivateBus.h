#pragma once

#include "support/TestHome.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace sayvane::test {

// A session bus of the test's own (dbus-daemon), with connections of this
// process to it. Header only: the tests that use it link Qt's D-Bus module.
class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted(3000) && waitUntil([&] { return m_daemon.canReadLine(); }, 5000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString& name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished(2000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isUp() const { return !m_address.isEmpty(); }
    // A new connection of this process to the bus.
    QDBusConnection connect()
    {
        m_names << QStringLiteral("private-bus-%1").arg(m_names.size());
        return QDBusConnection::connectToBus(m_address, m_names.last());
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

}  // namespace sayvane::test
