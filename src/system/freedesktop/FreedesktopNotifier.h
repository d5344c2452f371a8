#pragma once

#include "system/Notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <memory>

namespace sayvane::freedesktop {

// Notices as desktop notifications (org.freedesktop.Notifications on the
// session bus), with a button per action where the server lists the
// "actions" capability; a button the user clicks runs its action. Every
// call is asynchronous. When no notification service answers, the notice
// goes to `fallback` instead (a window that never takes the focus).
class FreedesktopNotifier final : public QObject, public Notifier {
    Q_OBJECT

public:
    static constexpr int kCallTimeoutMs = 3000;

    // `serviceAnswered`: whether a notification service answered when
    // Sayvane started; if not, the fallback is named as the backend.
    FreedesktopNotifier(QDBusConnection bus, std::shared_ptr<Notifier> fallback, bool serviceAnswered = true);

    BackendInfo backendInfo() const override;
    // Whether a notification service on `bus` answers now (within a second
    // and a half).
    static bool serviceAnswers(const QDBusConnection& bus);
    void notify(const Message& message) override;

private slots:
    void onActionInvoked(uint id, const QString& key);
    void onNotificationClosed(uint id, uint reason);

private:
    void send(const Message& message, bool withActions);
    void fallBack(const Message& message, const QString& why);

    QDBusConnection m_bus;
    std::shared_ptr<Notifier> m_fallback;
    bool m_serviceAnswered = true;
    // The actions of the notifications still shown, by notification id.
    QHash<uint, QList<Action>> m_shown;
};

}  // namespace sayvane::freedesktop
