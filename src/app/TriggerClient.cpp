#include "app/TriggerClient.h"

#include "app/TriggerService.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QVariantMap>

namespace sayvane {

TriggerClient::Result TriggerClient::send(const QDBusConnection& bus, KeyEventSource::Activation activation)
{
    return call(bus, QString::fromLatin1(TriggerService::kDictationInterface),
                QString::fromLatin1(TriggerService::methodOf(activation)), {});
}

TriggerClient::Result TriggerClient::openSettings(const QDBusConnection& bus)
{
    return call(bus, QString::fromLatin1(TriggerService::kApplicationInterface), QStringLiteral("Activate"),
                {QVariant::fromValue(QVariantMap())});
}

TriggerClient::Result TriggerClient::call(const QDBusConnection& bus, const QString& interface, const QString& method,
                                          const QVariantList& arguments)
{
    if (!bus.isConnected())
        return {false, tr("Sayvane cannot be reached: this session has no D-Bus session bus.")};
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(TriggerService::kServiceName),
                                       QString::fromLatin1(TriggerService::kObjectPath), interface, method);
    message.setArguments(arguments);
    // Nothing is started on the caller's behalf: no Sayvane means no Sayvane.
    message.setAutoStartService(false);
    const QDBusMessage reply = bus.call(message, QDBus::Block, kTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {true, {}};
    const QString error = reply.errorName();
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return {false,
                tr("Sayvane is not running. Start it first (from the application menu, or with "
                   "“sayvane”), then try again.")};
    // Whoever owns the name does not have Sayvane's object or methods:
    // another program took it first.
    if (error == QLatin1String("org.freedesktop.DBus.Error.UnknownObject")
        || error == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface")
        || error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        return {false,
                tr("Sayvane cannot be reached: another program holds its name “%1” on the session bus.")
                    .arg(QString::fromLatin1(TriggerService::kServiceName))};
    return {false, tr("Sayvane did not answer: %1").arg(reply.errorMessage().isEmpty() ? error : reply.errorMessage())};
}

}  // namespace sayvane
