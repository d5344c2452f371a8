#include "system/freedesktop/FreedesktopNotifier.h"

#include "config/Log.h"
#include "core/AppInfo.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace sayvane::freedesktop {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, std::shared_ptr<Notifier> fallback, bool serviceAnswered)
    : m_bus(std::move(bus)), m_fallback(std::move(fallback)), m_serviceAnswered(serviceAnswered)
{
    // Connected by service name, so only the server that owns the name can
    // invoke an action.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
}

bool FreedesktopNotifier::serviceAnswers(const QDBusConnection& bus)
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetServerInformation"));
    return bus.call(call, QDBus::Block, 1500).type() == QDBusMessage::ReplyMessage;
}

BackendInfo FreedesktopNotifier::backendInfo() const
{
    if (m_serviceAnswered)
        return {QStringLiteral("freedesktop"), {}};
    // No service answered at the start: each notice tries again and, as
    // long as none answers, shows in the window.
    if (!m_fallback)
        return {QStringLiteral("none"), tr("no notification service answers")};
    const BackendInfo stand = m_fallback->backendInfo();
    if (!stand.isAvailable())
        return {QStringLiteral("none"), tr("no notification service answers, and %1").arg(stand.unavailableReason)};
    return {stand.name, {}, tr("no notification service answers; desktop notifications once one does")};
}

void FreedesktopNotifier::notify(const Message& message)
{
    if (message.actions.isEmpty()) {
        send(message, false);
        return;
    }
    // Buttons only where the server draws them.
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, message](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QStringList> reply = *done;
        if (reply.isError()) {
            fallBack(message, reply.error().message());
            return;
        }
        send(message, reply.value().contains(QStringLiteral("actions")));
    });
}

void FreedesktopNotifier::send(const Message& message, bool withActions)
{
    QStringList actions;
    if (withActions) {
        for (int i = 0; i < message.actions.size(); ++i)
            actions << QString::number(i) << message.actions[i].label;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), AppInfo::applicationId());
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << AppInfo::name() << uint(0) << AppInfo::applicationId() << message.summary << message.body << actions
         << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, message, withActions](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                const QDBusPendingReply<uint> reply = *done;
                if (reply.isError()) {
                    fallBack(message, reply.error().message());
                    return;
                }
                if (withActions)
                    m_shown.insert(reply.value(), message.actions);
            });
}

void FreedesktopNotifier::fallBack(const Message& message, const QString& why)
{
    Log::log(QStringLiteral("app: no notification service (") + why + QStringLiteral(") — showing a window"));
    if (m_fallback)
        m_fallback->notify(message);
}

void FreedesktopNotifier::onActionInvoked(uint id, const QString& key)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd())
        return;
    bool ok = false;
    const int index = key.toInt(&ok);
    if (!ok || index < 0 || index >= it->size())
        return;
    const std::function<void()> run = it->at(index).run;
    m_shown.remove(id);
    if (run)
        run();
}

void FreedesktopNotifier::onNotificationClosed(uint id, uint) { m_shown.remove(id); }

}  // namespace sayvane::freedesktop
