#include "system/portal/RemoteDesktopChordSender.h"

#include "config/Log.h"
#include "config/PrivateFile.h"
#include "core/Clock.h"
#include "core/Paths.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace sayvane::portal {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
constexpr uint kKeyboard = 1;
constexpr uint kPersistUntilRevoked = 2;
constexpr qint64 kTokenLimit = 4096;

quint32 keysymOf(const QString& name)
{
    if (name == QLatin1String("Control_L"))
        return 0xffe3;
    if (name == QLatin1String("Shift_L"))
        return 0xffe1;
    if (name == QLatin1String("Insert"))
        return 0xff63;
    if (name == QLatin1String("v"))
        return 0x0076;
    return 0;
}

QString readToken(const QString& path)
{
    const PrivateFile::Read file = PrivateFile::read(path, kTokenLimit);
    if (file.outcome == PrivateFile::Read::Outcome::unreadable)
        Log::log(QStringLiteral("insert: the remote-desktop token was not used — ") + file.problem);
    if (file.outcome != PrivateFile::Read::Outcome::read)
        return {};
    return QString::fromUtf8(file.bytes).trimmed();
}

// Writes the token for the user alone (0600 from its first byte, renamed
// into place, never through a link), in a folder of the user's.
void saveToken(const QString& path, const QString& token)
{
    if (QDir().mkpath(QFileInfo(path).absolutePath()))
        PrivateFile::write(path, token.toUtf8());
}

}  // namespace

RemoteDesktopChordSender::Offer RemoteDesktopChordSender::probe(const QDBusConnection& bus, int timeoutMs)
{
    Offer offer;
    if (!bus.isConnected()) {
        offer.reason = tr("there is no session bus to reach the desktop's portal on");
        return offer;
    }
    const auto property = [&](const char* name, QString* error) -> QVariant {
        QDBusMessage message = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        message.setArguments({kInterface, QString::fromLatin1(name)});
        const QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            *error = reply.errorName();
            return {};
        }
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    };
    QString error;
    const QVariant types = property("AvailableDeviceTypes", &error);
    if (!types.isValid()) {
        offer.reason = error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            ? tr("no desktop portal runs (install xdg-desktop-portal and the desktop's portal)")
            : tr("the desktop's portal offers no remote control");
        return offer;
    }
    offer.keyboard = types.toUInt() & kKeyboard;
    offer.version = property("version", &error).toUInt();
    if (!offer.keyboard)
        offer.reason = tr("the desktop's remote-control portal offers no keyboard");
    return offer;
}

QString RemoteDesktopChordSender::defaultTokenFile()
{
    return Paths::stateHome() + QStringLiteral("/Sayvane/remote-desktop-token");
}

RemoteDesktopChordSender::RemoteDesktopChordSender(QDBusConnection bus, uint version, QString tokenFile, Clock& clock,
                                                   std::chrono::milliseconds modifierHold, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_version(version), m_tokenFile(std::move(tokenFile)), m_clock(clock),
      m_modifierHold(modifierHold)
{
    // A token file left readable by others (an older Sayvane, a copy) is
    // made owner-only before anything is read from it.
    PrivateFile::tighten(m_tokenFile);
    m_deadline = m_clock.createTimer();
    m_deadline->setSingleShot(true);
    m_deadline->setCallback([this] { fail(State::failed, tr("the desktop's portal did not answer")); });
    // Not before the event loop runs, and never for a look (keepClosed).
    QTimer::singleShot(0, this, [this] {
        if (m_state == State::idle && !m_keepClosed)
            open();
    });
}

RemoteDesktopChordSender::~RemoteDesktopChordSender() { closeSession(); }

BackendInfo RemoteDesktopChordSender::backendInfo() const
{
    switch (m_state) {
    case State::idle:
        // Not asked yet in this process (`sayvane --check`, or a start
        // before its event loop runs): the last answer is what holds.
        if (QFileInfo::exists(refusalFile()))
            return {QStringLiteral("none"), refusedReason()};
        [[fallthrough]];
    case State::opening:
        // Only a portal that handed out a token keeps the grant; GNOME asks
        // at every start, KDE shows a notice that remote control started.
        if (QFileInfo::exists(m_tokenFile))
            return {QStringLiteral("portal"),
                    {},
                    tr("the RemoteDesktop portal; the desktop asks once and keeps the "
                       "answer")};
        return {QStringLiteral("portal"),
                {},
                tr("the RemoteDesktop portal; the desktop asks to allow remote control, or says it started, at "
                   "every start")};
    case State::started:
        return {QStringLiteral("portal"), {}, tr("the RemoteDesktop portal")};
    case State::refused:
    case State::failed:
        break;
    }
    return {QStringLiteral("portal"), m_reason};
}

QString RemoteDesktopChordSender::refusalFile() const
{
    return QFileInfo(m_tokenFile).absoluteDir().filePath(QStringLiteral("remote-desktop-refused"));
}

QString RemoteDesktopChordSender::refusedReason()
{
    return tr("remote control was refused; asked again at the next start");
}

QString RemoteDesktopChordSender::notReadyReason() const
{
    if (m_state == State::idle || m_state == State::opening)
        return tr("the desktop has not allowed remote control yet; answer the request it shows (Sayvane asks when it "
                  "starts)");
    return m_reason;
}

QString RemoteDesktopChordSender::requestPath(const QString& token) const
{
    // The portal answers on an object named after our bus name and the
    // token we chose, so the answer can be listened for before asking.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

void RemoteDesktopChordSender::listenForResponse(const QString& path)
{
    stopListening();
    m_requestPath = path;
    m_bus.connect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
}

void RemoteDesktopChordSender::stopListening()
{
    if (m_requestPath.isEmpty())
        return;
    m_bus.disconnect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    m_requestPath.clear();
}

void RemoteDesktopChordSender::open()
{
    if (m_state == State::opening && m_step != Step::none)
        return;
    m_state = State::opening;
    m_reason.clear();
    request(Step::create, QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), QStringLiteral("sayvane%1").arg(m_serial + 1)}});
}

void RemoteDesktopChordSender::request(Step step, const QString& method, QVariantList arguments, QVariantMap options)
{
    const QString token = QStringLiteral("sayvane%1").arg(++m_serial);
    listenForResponse(requestPath(token));
    m_step = step;
    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments << options);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    const int serial = m_serial;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, serial, method] {
        watcher->deleteLater();
        if (serial != m_serial)
            return;
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            fail(State::failed, tr("the desktop's portal refused %1: %2").arg(method, reply.error().message()));
            return;
        }
        // An older portal may answer on an object of its own choosing.
        const QString path = reply.value().path();
        if (path != m_requestPath)
            listenForResponse(path);
    });
    // Start waits for the user, who may take their time.
    if (step == Step::start)
        m_deadline->stop();
    else
        m_deadline->start(kAnswerDeadline);
}

void RemoteDesktopChordSender::onResponse(uint code, const QVariantMap& results)
{
    const Step step = m_step;
    if (step == Step::none)
        return;
    m_step = Step::none;
    m_deadline->stop();
    stopListening();

    if (code != 0) {
        // KDE refuses to start until it knows the screens ("no screen to
        // select", 2) for a moment after the portal came up: a new session
        // a little later works.
        if (step == Step::start && code == 2 && m_retries < kStartRetries) {
            ++m_retries;
            closeSession();
            m_clock.singleShot(kRetryDelay, this, [this] { open(); });
            return;
        }
        if (code == 1) {
            // Kept for `sayvane --check`, which never asks.
            if (QDir().mkpath(QFileInfo(refusalFile()).absolutePath()))
                PrivateFile::write(refusalFile(), QByteArray());
            fail(State::refused, refusedReason());
        } else
            fail(State::failed, tr("the desktop's portal could not start remote control (answer %1)").arg(code));
        return;
    }
    switch (step) {
    case Step::create: {
        m_session = results.value(QStringLiteral("session_handle")).toString();
        m_bus.connect(kService, m_session, kSessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed()));
        QVariantMap options{{QStringLiteral("types"), QVariant::fromValue(kKeyboard)}};
        if (m_version >= 2) {
            options.insert(QStringLiteral("persist_mode"), QVariant::fromValue(kPersistUntilRevoked));
            const QString token = readToken(m_tokenFile);
            if (!token.isEmpty())
                options.insert(QStringLiteral("restore_token"), token);
        }
        request(Step::select, QStringLiteral("SelectDevices"), {QVariant::fromValue(QDBusObjectPath(m_session))},
                options);
        break;
    }
    case Step::select:
        request(Step::start, QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(m_session)), QString()}, {});
        break;
    case Step::start:
        started(results);
        break;
    case Step::none:
        break;
    }
}

void RemoteDesktopChordSender::started(const QVariantMap& results)
{
    if (!(results.value(QStringLiteral("devices")).toUInt() & kKeyboard)) {
        closeSession();
        fail(State::refused, tr("remote control was allowed without the keyboard (Sayvane asks again when it starts)"));
        return;
    }
    const QString token = results.value(QStringLiteral("restore_token")).toString();
    if (!token.isEmpty())
        saveToken(m_tokenFile, token);
    QFile::remove(refusalFile());
    m_state = State::started;
    m_retries = 0;
    m_startedAt = m_clock.monotonicMs();
    Log::log(QStringLiteral("insert: remote control allowed through the RemoteDesktop portal")
             + (token.isEmpty() ? QString() : QStringLiteral(" (kept for the next start)")));
    // Some desktops drop the first key of a new session: spend it on a lone
    // Shift.
    keys({{keysymOf(QStringLiteral("Shift_L")), true}, {keysymOf(QStringLiteral("Shift_L")), false}}, {});
}

void RemoteDesktopChordSender::onClosed()
{
    const bool wasStarted = m_state == State::started;
    m_bus.disconnect(kService, m_session, kSessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed()));
    m_session.clear();
    Log::log(QStringLiteral("insert: the remote-control session was ended by the desktop"));
    if (wasStarted && m_clock.monotonicMs() - m_startedAt >= kShortestSession.count()) {
        m_state = State::idle;
        open();
        return;
    }
    if (m_state == State::started || m_state == State::opening)
        fail(State::failed, tr("the desktop ended the remote-control session"));
}

void RemoteDesktopChordSender::fail(State state, const QString& reason)
{
    m_step = Step::none;
    m_deadline->stop();
    stopListening();
    closeSession();
    m_state = state;
    m_reason = reason;
    Log::log(QStringLiteral("insert: no paste through the RemoteDesktop portal — ") + reason);
}

void RemoteDesktopChordSender::closeSession()
{
    if (m_session.isEmpty())
        return;
    m_bus.disconnect(kService, m_session, kSessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed()));
    if (m_bus.isConnected())
        m_bus.asyncCall(
            QDBusMessage::createMethodCall(kService, m_session, kSessionInterface, QStringLiteral("Close")));
    m_session.clear();
}

void RemoteDesktopChordSender::send(InputInjector::Chord chord, Done done)
{
    if (!ready()) {
        if (done)
            done(false);
        return;
    }
    // The modifiers go down, the key goes down and up, and the modifiers
    // come up, after m_modifierHold where one is set: `done` once all are out.
    const QStringList names = keysOf(chord);
    QList<QPair<quint32, bool>> presses;
    for (const QString& name : names)
        presses.append({keysymOf(name), true});
    presses.append({keysymOf(names.constLast()), false});
    QList<QPair<quint32, bool>> releases;
    for (auto it = names.crbegin() + 1; it != names.crend(); ++it)
        releases.append({keysymOf(*it), false});
    if (m_modifierHold.count() <= 0) {
        keys(presses + releases, std::move(done));
        return;
    }
    QPointer<RemoteDesktopChordSender> self(this);
    keys(presses, [self, releases, done = std::move(done)](bool sent) mutable {
        if (!self)
            return;
        if (!sent || releases.isEmpty()) {
            // No modifier is left down after a refused key.
            if (!sent && !releases.isEmpty() && self->ready())
                self->keys(releases, {});
            if (done)
                done(sent);
            return;
        }
        self->m_clock.singleShot(self->m_modifierHold, self, [self, releases, done = std::move(done)]() mutable {
            if (self && self->ready())
                self->keys(releases, std::move(done));
            else if (done)
                done(false);
        });
    });
}

void RemoteDesktopChordSender::sendKeysyms(const QList<QPair<quint32, bool>>& presses, Done done)
{
    if (!ready()) {
        if (done)
            done(false);
        return;
    }
    keys(presses, std::move(done));
}

void RemoteDesktopChordSender::keys(const QList<QPair<quint32, bool>>& presses, Done done)
{
    // One call per key, each once the one before has been answered: the
    // KDE portal loses the modifiers of keys that arrive all at once.
    if (presses.isEmpty()) {
        if (done)
            done(true);
        return;
    }
    const auto [keysym, down] = presses.constFirst();
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("NotifyKeyboardKeysym"));
    message.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap(),
                          QVariant::fromValue(int(keysym)), QVariant::fromValue(uint(down ? 1 : 0))});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, rest = presses.mid(1), done = std::move(done)]() mutable {
                watcher->deleteLater();
                if (watcher->isError()) {
                    Log::log(QStringLiteral("insert: the RemoteDesktop portal refused a key: ")
                             + watcher->error().message());
                    // No key is left down: the releases still go out.
                    QList<QPair<quint32, bool>> releases;
                    for (const auto& press : rest)
                        if (!press.second)
                            releases << press;
                    if (!releases.isEmpty())
                        keys(releases, {});
                    if (done)
                        done(false);
                    return;
                }
                keys(rest, std::move(done));
            });
}

}  // namespace sayvane::portal
