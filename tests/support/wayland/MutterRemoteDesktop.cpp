#include "support/wayland/MutterRemoteDesktop.h"

#include "support/TestHome.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace sayvane::test {

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kSessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
constexpr quint32 kShiftL = 0xffe1;

}  // namespace

MutterRemoteDesktop::MutterRemoteDesktop(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

MutterRemoteDesktop::~MutterRemoteDesktop()
{
    if (!m_path.isEmpty() && m_bus.isConnected())
        call(QStringLiteral("Stop"), {});
}

bool MutterRemoteDesktop::call(const QString& method, const QVariantList& arguments, QVariantList* results)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, m_path, kSessionInterface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = m_bus.call(message, QDBus::BlockWithGui, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_error = method + QStringLiteral(": ") + reply.errorMessage();
        return false;
    }
    if (results)
        *results = reply.arguments();
    return true;
}

bool MutterRemoteDesktop::open()
{
    QDBusMessage create = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                                         kService, QStringLiteral("CreateSession"));
    const QDBusMessage reply = m_bus.call(create, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_error = QStringLiteral("CreateSession: ") + reply.errorMessage();
        return false;
    }
    m_path = reply.arguments().first().value<QDBusObjectPath>().path();
    m_bus.connect(kService, m_path, kSessionInterface, QStringLiteral("SelectionTransfer"), this,
                  SLOT(selectionTransfer(QString, uint)));
    m_bus.connect(kService, m_path, kSessionInterface, QStringLiteral("SelectionOwnerChanged"), this,
                  SLOT(selectionOwnerChanged(QVariantMap)));
    if (!call(QStringLiteral("Start"), {}))
        return false;
    // The session's keyboard joins the seat a moment after Start, and the
    // seat drops the first key it gets: spend that on a lone Shift.
    waitUntil([] { return false; }, 250);
    key(kShiftL, true);
    key(kShiftL, false);
    waitUntil([] { return false; }, 50);
    return true;
}

bool MutterRemoteDesktop::key(quint32 keysym, bool down)
{
    return call(QStringLiteral("NotifyKeyboardKeysym"), {QVariant::fromValue(keysym), QVariant(down)});
}

bool MutterRemoteDesktop::enableClipboard() { return call(QStringLiteral("EnableClipboard"), {QVariantMap()}); }

bool MutterRemoteDesktop::offer(const QMap<QString, QByteArray>& contents)
{
    m_offer = contents;
    QVariantMap options;
    options.insert(QStringLiteral("mime-types"), QStringList(contents.keys()));
    return call(QStringLiteral("SetSelection"), {options});
}

void MutterRemoteDesktop::selectionTransfer(const QString& mimeType, uint serial)
{
    QVariantList results;
    if (!call(QStringLiteral("SelectionWrite"), {QVariant::fromValue(serial)}, &results) || results.isEmpty())
        return;
    const QDBusUnixFileDescriptor fd = results.first().value<QDBusUnixFileDescriptor>();
    const QByteArray data = m_offer.value(mimeType);
    bool written = fd.isValid();
    for (qsizetype done = 0; written && done < data.size();) {
        const ssize_t count = ::write(fd.fileDescriptor(), data.constData() + done, size_t(data.size() - done));
        if (count < 0 && errno != EINTR && errno != EAGAIN)
            written = false;
        else if (count > 0)
            done += count;
    }
    call(QStringLiteral("SelectionWriteDone"), {QVariant::fromValue(serial), QVariant(written)});
}

void MutterRemoteDesktop::selectionOwnerChanged(const QVariantMap& options)
{
    // Mutter sends the types as a structure holding the list: (as).
    m_offeredTypes.clear();
    const QVariant types = options.value(QStringLiteral("mime-types"));
    if (types.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = types.value<QDBusArgument>();
        const bool structure = argument.currentSignature().startsWith(QLatin1Char('('));
        if (structure)
            argument.beginStructure();
        argument >> m_offeredTypes;
        if (structure)
            argument.endStructure();
    } else {
        m_offeredTypes = types.toStringList();
    }
    m_ownsClipboard = options.value(QStringLiteral("session-is-owner")).toBool();
}

QByteArray MutterRemoteDesktop::read(const QString& mimeType, bool* ok, int timeoutMs)
{
    // Mutter refuses to read a session's own selection ("Tried to read own
    // selection"); what it offers is known here.
    if (m_ownsClipboard) {
        if (ok)
            *ok = m_offer.contains(mimeType);
        return m_offer.value(mimeType);
    }
    if (ok)
        *ok = false;
    QVariantList results;
    if (!call(QStringLiteral("SelectionRead"), {mimeType}, &results) || results.isEmpty())
        return QByteArray();
    const QDBusUnixFileDescriptor fd = results.first().value<QDBusUnixFileDescriptor>();
    if (!fd.isValid())
        return QByteArray();
    const int descriptor = fd.fileDescriptor();
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    // The owner may be this very session (offer()), which answers from the
    // event loop: keep it turning while the data comes.
    QByteArray data;
    bool ended = false;
    waitUntil(
        [&] {
            char buffer[4096];
            for (;;) {
                const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
                if (count > 0) {
                    data.append(buffer, count);
                    continue;
                }
                ended = count == 0 || (errno != EAGAIN && errno != EINTR);
                return ended;
            }
        },
        timeoutMs);
    if (ok)
        *ok = ended;
    return data;
}

}  // namespace sayvane::test
