#include "support/wayland/RemoteDesktopPortal.h"

#include "support/TestHome.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

namespace sayvane::test {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
constexpr uint kKeyboard = 1;

}  // namespace

RemoteDesktopPortal::RemoteDesktopPortal(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

RemoteDesktopPortal::~RemoteDesktopPortal() { close(); }

void RemoteDesktopPortal::response(uint code, const QVariantMap& results)
{
    m_answered = true;
    m_code = code;
    m_results = results;
}

bool RemoteDesktopPortal::request(const QString& method, const QVariantList& arguments, QVariantMap options,
                                  int timeoutMs, QVariantMap* results)
{
    // The answer comes as a Response signal on a request object whose path
    // follows from our bus name and the token: listen before asking.
    const QString token = QStringLiteral("sayvane_test_%1").arg(++m_token);
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    m_answered = false;
    m_bus.connect(kService, path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), this,
                  SLOT(response(uint, QVariantMap)));
    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(QVariantList(arguments) << options);
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, 10000);
    bool answered = false;
    m_code = 0;
    if (reply.type() != QDBusMessage::ReplyMessage)
        m_error = method + QStringLiteral(": ") + reply.errorMessage();
    else if (!(answered = waitUntil([this] { return m_answered; }, timeoutMs)))
        m_error = method + QStringLiteral(": no answer");
    m_bus.disconnect(kService, path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), this,
                     SLOT(response(uint, QVariantMap)));
    if (!answered)
        return false;
    if (m_code != 0) {
        m_error = method + QStringLiteral(": refused (%1)").arg(m_code);
        return false;
    }
    *results = m_results;
    return true;
}

bool RemoteDesktopPortal::open(int timeoutMs)
{
    // Right after it started, the KDE backend may not know the screens yet
    // and refuses Start ("no screen to select", code 2): a new session a
    // moment later works.
    for (int attempt = 0;; ++attempt) {
        QVariantMap results;
        if (!request(QStringLiteral("CreateSession"), {},
                     {{QStringLiteral("session_handle_token"), QStringLiteral("sayvane_test%1").arg(attempt)}},
                     timeoutMs, &results))
            return false;
        m_session = results.value(QStringLiteral("session_handle")).toString();
        const QDBusObjectPath session(m_session);
        if (!request(QStringLiteral("SelectDevices"), {QVariant::fromValue(session)},
                     {{QStringLiteral("types"), QVariant::fromValue(kKeyboard)}}, timeoutMs, &results))
            return false;
        if (request(QStringLiteral("Start"), {QVariant::fromValue(session), QString()}, {}, timeoutMs, &results))
            return true;
        if (m_code != 2 || attempt >= 8)
            return false;
        close();
        waitUntil([] { return false; }, 250);
    }
}

void RemoteDesktopPortal::close()
{
    if (m_session.isEmpty() || !m_bus.isConnected())
        return;
    m_bus.call(QDBusMessage::createMethodCall(kService, m_session, QStringLiteral("org.freedesktop.portal.Session"),
                                              QStringLiteral("Close")),
               QDBus::Block, 5000);
    m_session.clear();
}

bool RemoteDesktopPortal::key(quint32 keysym, bool down)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("NotifyKeyboardKeysym"));
    message.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap(),
                          QVariant::fromValue(int(keysym)), QVariant::fromValue(uint(down ? 1 : 0))});
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_error = QStringLiteral("NotifyKeyboardKeysym: ") + reply.errorMessage();
        return false;
    }
    return true;
}

}  // namespace sayvane::test
