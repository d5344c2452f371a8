#include "app/TriggerService.h"

#include "config/Log.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusReply>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace sayvane {

namespace {

using Activation = KeyEventSource::Activation;

// app.sayvane.Dictation, on the service's object.
class DictationAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.sayvane.Dictation")

public:
    DictationAdaptor(TriggerService* service) : QDBusAbstractAdaptor(service), m_service(service) {}

public slots:
    void Press() { fire(Activation::press); }
    void Release() { fire(Activation::release); }
    void Toggle() { fire(Activation::toggle); }
    void Cancel() { fire(Activation::cancel); }

private:
    void fire(Activation activation)
    {
        if (m_service->admitCall())
            emit m_service->activationRequested(activation);
    }

    TriggerService* m_service;
};

// org.freedesktop.Application, the interface a desktop (or a second
// Sayvane) uses to bring a running application forward.
class ApplicationAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    ApplicationAdaptor(TriggerService* service) : QDBusAbstractAdaptor(service), m_service(service) {}

public slots:
    void Activate(const QVariantMap& platform_data)
    {
        Q_UNUSED(platform_data);
        if (m_service->admitCall())
            m_service->activateAction(QStringLiteral("settings"));
    }
    // There are no files to open: this brings the Settings window forward.
    void Open(const QStringList& uris, const QVariantMap& platform_data)
    {
        Q_UNUSED(uris);
        Q_UNUSED(platform_data);
        if (m_service->admitCall())
            m_service->activateAction(QStringLiteral("settings"));
    }
    void ActivateAction(const QString& action_name, const QVariantList& parameter, const QVariantMap& platform_data)
    {
        Q_UNUSED(parameter);
        Q_UNUSED(platform_data);
        if (!m_service->admitCall())
            return;
        if (!m_service->activateAction(action_name))
            m_service->refuseCall(QDBusError::InvalidArgs, QStringLiteral("no action named “%1”").arg(action_name));
    }

private:
    TriggerService* m_service;
};

}  // namespace

TriggerService::TriggerService(QDBusConnection bus, Clock& clock, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_limit(clock)
{
    new DictationAdaptor(this);
    new ApplicationAdaptor(this);
}

TriggerService::~TriggerService()
{
    if (m_registered) {
        m_bus.unregisterService(QString::fromLatin1(kServiceName));
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
    }
}

TriggerService::Registration TriggerService::registerOnBus()
{
    if (m_registered)
        return Registration::registered;
    if (!m_bus.isConnected() || !m_bus.interface())
        return Registration::noBus;
    // The object first: whoever sees the name owned finds the object there.
    if (!m_bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors))
        return Registration::noBus;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_bus.interface()->registerService(
        QString::fromLatin1(kServiceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_registered = true;
        return Registration::registered;
    }
    m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
    if (!reply.isValid())
        Log::log(QStringLiteral("app: the session bus refused the name ") + QString::fromLatin1(kServiceName)
                 + QStringLiteral(" — ") + reply.error().message());
    return reply.isValid() ? Registration::nameTaken : Registration::noBus;
}

QString TriggerService::ownerDescription() const
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return tr("an unknown process");
    const QDBusReply<uint> pid = m_bus.interface()->servicePid(QString::fromLatin1(kServiceName));
    if (!pid.isValid() || pid.value() == 0)
        return tr("an unknown process");
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid.value()));
    const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.read(64)).trimmed() : QString();
    return name.isEmpty() ? tr("process %1").arg(pid.value()) : tr("process %1, “%2”").arg(pid.value()).arg(name);
}

bool TriggerService::admitCall()
{
    if (!calledFromDBus())
        return true;
    const QString sender = message().service();
    switch (m_limit.admit(sender)) {
    case SenderRateLimit::Verdict::admitted:
        return true;
    case SenderRateLimit::Verdict::firstRefusal:
        Log::log(
            QStringLiteral("app: calls from %1 on the session bus come too fast — refusing them for now").arg(sender));
        break;
    case SenderRateLimit::Verdict::refused:
        break;
    }
    refuseCall(QDBusError::LimitsExceeded, QStringLiteral("too many calls; try again in a moment"));
    return false;
}

void TriggerService::refuseCall(QDBusError::ErrorType type, const QString& text)
{
    if (calledFromDBus())
        sendErrorReply(type, text);
}

bool TriggerService::activateAction(const QString& name)
{
    static const QMap<QString, Activation> actions{{QStringLiteral("press"), Activation::press},
                                                   {QStringLiteral("release"), Activation::release},
                                                   {QStringLiteral("toggle"), Activation::toggle},
                                                   {QStringLiteral("cancel"), Activation::cancel}};
    if (name == QLatin1String("settings")) {
        emit settingsRequested();
    } else if (actions.contains(name)) {
        emit activationRequested(actions.value(name));
    } else {
        return false;
    }
    return true;
}

const char* TriggerService::methodOf(KeyEventSource::Activation activation)
{
    switch (activation) {
    case Activation::press:
        return "Press";
    case Activation::release:
        return "Release";
    case Activation::toggle:
        return "Toggle";
    case Activation::cancel:
        return "Cancel";
    }
    return "";
}

}  // namespace sayvane

#include "TriggerService.moc"
