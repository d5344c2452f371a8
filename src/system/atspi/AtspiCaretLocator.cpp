#include "system/atspi/AtspiCaretLocator.h"

#include "config/Log.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

namespace sayvane::atspi {

namespace {

const QString kRegistryService = QStringLiteral("org.a11y.atspi.Registry");
const QString kRegistryPath = QStringLiteral("/org/a11y/atspi/registry");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kConnectionName = QStringLiteral("sayvane-accessibility");
// The focused bit of an object's state set (ATSPI_STATE_FOCUSED).
constexpr int kStateFocused = 12;
// GetCharacterExtents in screen coordinates (ATSPI_COORD_TYPE_SCREEN).
constexpr uint kScreenCoordinates = 0;

const int kLimitMs = int(AtspiCaretLocator::kAnswerLimit.count());

// Runs `done` once: with the first answer, or with nothing at the limit.
struct OneAnswer {
    CaretLocator::Done done;
    void give(std::optional<QRect> caret)
    {
        if (auto d = std::exchange(done, {}))
            d(caret);
    }
};

// `then` with the reply of `call` when it is a reply, else nothing.
void ask(const QDBusConnection& bus, const QDBusMessage& call, QObject* context,
         std::function<void(const QDBusMessage&)> then, std::shared_ptr<OneAnswer> answer)
{
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kLimitMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [then = std::move(then), answer](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         const QDBusMessage reply = w->reply();
                         if (reply.type() != QDBusMessage::ReplyMessage || !answer->done) {
                             answer->give(std::nullopt);
                             return;
                         }
                         then(reply);
                     });
}

}  // namespace

AtspiCaretLocator::AtspiCaretLocator(QObject* parent) : QObject(parent) {}

AtspiCaretLocator::~AtspiCaretLocator()
{
    if (m_bus)
        QDBusConnection::disconnectFromBus(kConnectionName);
}

void AtspiCaretLocator::start()
{
    if (std::exchange(m_started, true))
        return;
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    auto* watcher = new QDBusPendingCallWatcher(session.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QString> reply = *w;
        if (reply.isError() || reply.value().isEmpty()) {
            Log::log(QStringLiteral("accessibility: no bus, the caret is not followed"));
            return;
        }
        connectTo(reply.value());
    });
}

void AtspiCaretLocator::connectTo(const QString& address)
{
    // Connecting waits for the bus's greeting, which a stuck bus never
    // sends: that wait is this thread's, not the caller's.
    QPointer<AtspiCaretLocator> self(this);
    QThread* thread = QThread::create([address] { QDBusConnection::connectToBus(address, kConnectionName); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this] { follow(kConnectionName); });
    thread->start();
}

void AtspiCaretLocator::follow(const QString& connectionName)
{
    QDBusConnection bus(connectionName);
    if (!bus.isConnected()) {
        Log::log(QStringLiteral("accessibility: the bus does not answer, the caret is not followed"));
        return;
    }
    m_bus = bus;
    m_bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                   this, SLOT(onStateChanged(QDBusMessage)));
    // Accessible programs send their events only once someone listens.
    const QDBusMessage call = QDBusMessage::createMethodCall(kRegistryService, kRegistryPath, kRegistryService,
                                                             QStringLiteral("RegisterEvent"))
        << QStringLiteral("object:state-changed:focused");
    auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError()) {
            Log::log(QStringLiteral("accessibility: the registry refused the focus events — ") + w->error().message());
            return;
        }
        m_following = true;
        emit following();
    });
}

void AtspiCaretLocator::onStateChanged(const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2 || args[0].toString() != QStringLiteral("focused"))
        return;
    if (args[1].toInt() != 0) {
        m_focusService = message.service();
        m_focusPath = message.path();
    } else if (message.service() == m_focusService && message.path() == m_focusPath) {
        m_focusService.clear();
        m_focusPath.clear();
    }
}

void AtspiCaretLocator::locate(Done done)
{
    auto answer = std::make_shared<OneAnswer>(OneAnswer{std::move(done)});
    if (!m_bus || m_focusService.isEmpty()) {
        QTimer::singleShot(0, this, [answer] { answer->give(std::nullopt); });
        return;
    }
    QTimer::singleShot(AtspiCaretLocator::kAnswerLimit, this, [answer] { answer->give(std::nullopt); });
    const QDBusConnection bus = *m_bus;
    const QString service = m_focusService;
    const QString path = m_focusPath;
    QPointer<AtspiCaretLocator> self(this);

    // The caret's character, in screen coordinates.
    auto extents = [bus, service, path, self, answer](int offset) {
        if (!self)
            return;
        const QDBusMessage call =
            QDBusMessage::createMethodCall(service, path, kText, QStringLiteral("GetCharacterExtents"))
            << offset << kScreenCoordinates;
        ask(
            bus, call, self,
            [answer](const QDBusMessage& reply) {
                const QList<QVariant> r = reply.arguments();
                if (r.size() != 4) {
                    answer->give(std::nullopt);
                    return;
                }
                const QRect line(r[0].toInt(), r[1].toInt(), std::max(1, r[2].toInt()), r[3].toInt());
                answer->give(line.height() > 0 ? std::optional<QRect>(line) : std::nullopt);
            },
            answer);
    };
    // The caret's offset in its text.
    auto caret = [bus, service, path, self, answer, extents] {
        if (!self)
            return;
        const QDBusMessage call =
            QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                           QStringLiteral("Get"))
            << kText << QStringLiteral("CaretOffset");
        ask(
            bus, call, self,
            [extents, answer](const QDBusMessage& reply) {
                const QList<QVariant> r = reply.arguments();
                bool isNumber = false;
                const int offset = r.isEmpty() ? -1 : r[0].value<QDBusVariant>().variant().toInt(&isNumber);
                if (!isNumber || offset < 0) {
                    answer->give(std::nullopt);
                    return;
                }
                extents(offset);
            },
            answer);
    };
    // Still focused: a window left for a program without accessibility
    // says nothing when it loses the focus.
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, kAccessible, QStringLiteral("GetState"));
    ask(
        bus, call, this,
        [caret, answer](const QDBusMessage& reply) {
            const QList<QVariant> r = reply.arguments();
            QList<uint> states;
            if (!r.isEmpty() && r[0].canConvert<QDBusArgument>())
                r[0].value<QDBusArgument>() >> states;
            if (!r.isEmpty() && states.isEmpty())
                states = qdbus_cast<QList<uint>>(r[0]);
            if (states.isEmpty() || !(states[0] & (1u << kStateFocused))) {
                answer->give(std::nullopt);
                return;
            }
            caret();
        },
        answer);
}

}  // namespace sayvane::atspi
