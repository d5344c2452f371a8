#include "system/portal/GlobalShortcutsKeySource.h"

#include "config/Log.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>

namespace {

// One entry of the portal's a(sa{sv}) lists of shortcuts.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

}  // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    (void)registered;
}

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// The sources alive in this process, for the Settings window's button.
QList<sayvane::portal::GlobalShortcutsKeySource*>& liveSources()
{
    static QList<sayvane::portal::GlobalShortcutsKeySource*> sources;
    return sources;
}

}  // namespace

namespace sayvane::portal {

uint GlobalShortcutsKeySource::probe(const QDBusConnection& bus, const QString& service, int timeoutMs)
{
    if (!bus.isConnected())
        return 0;
    QDBusMessage get = QDBusMessage::createMethodCall(service, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    const QDBusMessage reply = QDBusConnection(bus).call(get, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    QVariant version = reply.arguments().first();
    if (version.canConvert<QDBusVariant>())
        version = version.value<QDBusVariant>().variant();
    return version.toUInt();
}

GlobalShortcutsKeySource::GlobalShortcutsKeySource(QDBusConnection bus, QString service, uint version, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_service(std::move(service)), m_version(version)
{
    registerTypes();
    liveSources().append(this);
}

GlobalShortcutsKeySource::~GlobalShortcutsKeySource()
{
    liveSources().removeAll(this);
    close();
}

bool GlobalShortcutsKeySource::canConfigure()
{
    for (const GlobalShortcutsKeySource* source : std::as_const(liveSources()))
        if (source->m_version >= 2 && source->isBound())
            return true;
    return false;
}

bool GlobalShortcutsKeySource::configure(const QString& parentWindow)
{
    for (GlobalShortcutsKeySource* source : std::as_const(liveSources())) {
        if (source->m_version < 2 || !source->isBound())
            continue;
        QDBusMessage message =
            QDBusMessage::createMethodCall(source->m_service, kPath, kInterface, QStringLiteral("ConfigureShortcuts"));
        message << QVariant::fromValue(QDBusObjectPath(source->m_session)) << parentWindow << QVariantMap();
        auto* watcher = new QDBusPendingCallWatcher(source->m_bus.asyncCall(message), source);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, source, [watcher] {
            watcher->deleteLater();
            if (watcher->isError())
                Log::log(QStringLiteral("hotkey: the shortcuts portal refused ConfigureShortcuts — ")
                         + watcher->error().message());
        });
        return true;
    }
    return false;
}

BackendInfo GlobalShortcutsKeySource::backendInfo() const
{
    return {QStringLiteral("portal"), {}, QStringLiteral("GlobalShortcuts: ") + triggersText()};
}

QString GlobalShortcutsKeySource::triggersText() const
{
    if (!isBound())
        return tr("the shortcuts are not bound yet");
    QStringList parts;
    const auto add = [&](const char* id, const QString& name) {
        const QString trigger = m_triggers.value(QLatin1String(id)).toString();
        parts << name + QStringLiteral(": ") + (trigger.isEmpty() ? tr("no key yet") : trigger);
    };
    add(kHoldId, tr("Dictate (hold)"));
    add(kToggleId, tr("Dictate (toggle)"));
    return parts.join(QStringLiteral(", "));
}

QString GlobalShortcutsKeySource::triggerOf(const KeyBinding& binding)
{
    if (binding.isModifierAlone() || binding.isButton())
        return {};
    QStringList parts;
    if (binding.modifiers & KeyBinding::ctrl)
        parts << QStringLiteral("CTRL");
    if (binding.modifiers & KeyBinding::alt)
        parts << QStringLiteral("ALT");
    if (binding.modifiers & KeyBinding::shift)
        parts << QStringLiteral("SHIFT");
    if (binding.modifiers & KeyBinding::super)
        parts << QStringLiteral("LOGO");
    const QString name = KeyBinding::codeName(binding.code);
    if (name.startsWith(QLatin1String("Key")) && name.size() > 3 && name.at(3).isDigit())
        return {};
    // Key symbol names: letters in lower case, the rest as XKB spells them.
    parts << (name.size() == 1 ? name.toLower() : name == QLatin1String("Space") ? QStringLiteral("space") : name);
    return parts.join(QLatin1Char('+'));
}

bool GlobalShortcutsKeySource::open()
{
    close();
    if (!m_bus.isConnected() || !m_bus.interface()->isServiceRegistered(m_service))
        return false;
    m_open = true;
    m_failed = false;
    m_bus.connect(m_service, kPath, kInterface, QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
    m_bus.connect(m_service, kPath, kInterface, QStringLiteral("Deactivated"), this, SLOT(onDeactivated(QDBusMessage)));
    m_bus.connect(m_service, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                  SLOT(onShortcutsChanged(QDBusMessage)));
    m_step = Step::create;
    const QString token = QStringLiteral("sayvane_keys%1").arg(++m_serial);
    call(QStringLiteral("CreateSession"),
         {QVariantMap{{QStringLiteral("handle_token"), token},
                      {QStringLiteral("session_handle_token"), QStringLiteral("sayvane_keys%1").arg(m_serial)}}},
         token);
    return true;
}

void GlobalShortcutsKeySource::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_bus.disconnect(m_service, kPath, kInterface, QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
    m_bus.disconnect(m_service, kPath, kInterface, QStringLiteral("Deactivated"), this,
                     SLOT(onDeactivated(QDBusMessage)));
    m_bus.disconnect(m_service, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                     SLOT(onShortcutsChanged(QDBusMessage)));
    if (!m_requestPath.isEmpty())
        m_bus.disconnect(m_service, m_requestPath, kRequest, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
    m_requestPath.clear();
    if (!m_session.isEmpty()) {
        m_bus.call(QDBusMessage::createMethodCall(
                       m_service, m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")),
                   QDBus::NoBlock);
    }
    m_session.clear();
    m_bound = false;
    m_step = Step::none;
    if (m_holdDown) {
        m_holdDown = false;
        deliver(Activation::release);
    }
}

bool GlobalShortcutsKeySource::waitForBinding(int timeoutMs)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [this, &loop] {
        if (isBound() || m_failed || !m_open)
            loop.quit();
    });
    deadline.start(timeoutMs);
    look.start(10);
    if (!isBound() && !m_failed && m_open)
        loop.exec();
    return isBound();
}

bool GlobalShortcutsKeySource::reenable()
{
    if (!m_failed)
        return isHealthy();
    return open();
}

QList<KeyBinding> GlobalShortcutsKeySource::grab(const QList<KeyBinding>& bindings)
{
    m_hasHold = m_hasToggle = false;
    for (const KeyBinding& binding : bindings) {
        if (binding.mode == ActivationMode::hold && !m_hasHold) {
            m_holdBinding = binding;
            m_hasHold = true;
        } else if (binding.mode == ActivationMode::toggle && !m_hasToggle) {
            m_toggleBinding = binding;
            m_hasToggle = true;
        }
    }
    // The desktop keeps the shortcuts once bound; only their first binding
    // carries the preferred triggers.
    return {};
}

void GlobalShortcutsKeySource::call(const QString& method, const QVariantList& arguments, const QString& token)
{
    // The answer comes as a Response on a request object whose path is known
    // beforehand; listened to before the call, so it cannot be missed.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    if (!m_requestPath.isEmpty())
        m_bus.disconnect(m_service, m_requestPath, kRequest, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
    m_requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    m_bus.connect(m_service, m_requestPath, kRequest, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, kPath, kInterface, method);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
        watcher->deleteLater();
        if (watcher->isError()) {
            Log::log(
                QStringLiteral("hotkey: the shortcuts portal refused %1 — %2").arg(method, watcher->error().message()));
            m_failed = true;
        }
    });
}

void GlobalShortcutsKeySource::bind()
{
    QList<PortalShortcut> shortcuts;
    const auto shortcut = [](const char* id, const QString& description, const KeyBinding* binding) {
        PortalShortcut made{QString::fromLatin1(id), {{QStringLiteral("description"), description}}};
        const QString trigger = binding ? triggerOf(*binding) : QString();
        if (!trigger.isEmpty())
            made.properties.insert(QStringLiteral("preferred_trigger"), trigger);
        return made;
    };
    shortcuts << shortcut(kHoldId, tr("Dictate (hold)"), m_hasHold ? &m_holdBinding : nullptr)
              << shortcut(kToggleId, tr("Dictate (toggle)"), m_hasToggle ? &m_toggleBinding : nullptr);
    m_step = Step::bind;
    const QString token = QStringLiteral("sayvane_keys%1").arg(++m_serial);
    call(QStringLiteral("BindShortcuts"),
         {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString(),
          QVariantMap{{QStringLiteral("handle_token"), token}}},
         token);
}

void GlobalShortcutsKeySource::onResponse(uint code, const QVariantMap& results)
{
    const Step step = std::exchange(m_step, Step::none);
    if (code != 0) {
        const QString method = step == Step::create ? QStringLiteral("CreateSession")
            : step == Step::list                    ? QStringLiteral("ListShortcuts")
                                                    : QStringLiteral("BindShortcuts");
        Log::log(QStringLiteral("hotkey: the shortcuts portal answered %1 (code %2)").arg(method).arg(code));
        m_failed = true;
        return;
    }
    if (step == Step::create) {
        m_session = results.value(QStringLiteral("session_handle")).toString();
        if (m_session.isEmpty()) {
            m_failed = true;
            return;
        }
        if (m_listFirst) {
            m_step = Step::list;
            const QString token = QStringLiteral("sayvane_keys%1").arg(++m_serial);
            call(
                QStringLiteral("ListShortcuts"),
                {QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap{{QStringLiteral("handle_token"), token}}},
                token);
        } else {
            bind();
        }
    } else if (step == Step::list) {
        takeShortcuts(results.value(QStringLiteral("shortcuts")));
        // Both known to the desktop already: nothing to bind.
        if (m_triggers.contains(QLatin1String(kHoldId)) && m_triggers.contains(QLatin1String(kToggleId)))
            m_bound = true;
        else
            bind();
    } else if (step == Step::bind) {
        m_bound = true;
        takeShortcuts(results.value(QStringLiteral("shortcuts")));
        Log::log(QStringLiteral("hotkey: shortcuts bound through the portal — ") + triggersText());
    }
}

void GlobalShortcutsKeySource::takeShortcuts(const QVariant& list)
{
    if (!list.canConvert<QDBusArgument>())
        return;
    QList<PortalShortcut> shortcuts;
    list.value<QDBusArgument>() >> shortcuts;
    m_triggers.clear();
    for (const PortalShortcut& shortcut : std::as_const(shortcuts))
        m_triggers.insert(shortcut.id, shortcut.properties.value(QStringLiteral("trigger_description")).toString());
}

bool GlobalShortcutsKeySource::ours(const QDBusMessage& message, QString* id) const
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || m_session.isEmpty() || arguments.at(0).value<QDBusObjectPath>().path() != m_session)
        return false;
    *id = arguments.at(1).toString();
    return true;
}

void GlobalShortcutsKeySource::onActivated(const QDBusMessage& message)
{
    QString id;
    if (!ours(message, &id))
        return;
    if (id == QLatin1String(kHoldId)) {
        m_holdDown = true;
        deliver(Activation::press);
    } else if (id == QLatin1String(kToggleId)) {
        deliver(Activation::toggle);
    }
}

void GlobalShortcutsKeySource::onDeactivated(const QDBusMessage& message)
{
    QString id;
    if (!ours(message, &id) || id != QLatin1String(kHoldId))
        return;
    m_holdDown = false;
    deliver(Activation::release);
}

void GlobalShortcutsKeySource::onShortcutsChanged(const QDBusMessage& message)
{
    // The user changed the keys in the desktop's own settings.
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || arguments.at(0).value<QDBusObjectPath>().path() != m_session)
        return;
    takeShortcuts(arguments.at(1));
    Log::log(QStringLiteral("hotkey: the desktop changed the shortcuts — ") + triggersText());
}

}  // namespace sayvane::portal
