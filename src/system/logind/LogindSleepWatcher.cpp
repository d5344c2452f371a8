#include "system/logind/LogindSleepWatcher.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace sayvane::logind {

bool LogindSleepWatcher::systemBusAvailable() { return QDBusConnection::systemBus().isConnected(); }

BackendInfo LogindSleepWatcher::backendInfo() const { return {QStringLiteral("logind"), {}}; }

void LogindSleepWatcher::start(std::function<void()> onWake)
{
    m_onWake = std::move(onWake);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                SLOT(onPrepareForSleep(bool)));
}

void LogindSleepWatcher::onPrepareForSleep(bool start)
{
    if (!start && m_onWake)
        m_onWake();
}

}  // namespace sayvane::logind
