// A notification server for tests: owns org.freedesktop.Notifications on
// the session bus and notes every notification on standard output.
//
//   sayvane-notification-server [--no-actions]
//
// Prints "READY" once it owns the name, then one line per call:
//   NOTIFY <JSON: id, app, summary, body, actions>
// GetCapabilities lists "actions" unless --no-actions is given. Commands on
// standard input, one per line:
//   INVOKE <id> <key>   the user clicks an action (ActionInvoked)
//   CLOSE <id>          the notification goes (NotificationClosed, reason 2)
// It ends when standard input closes.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSocketNotifier>
#include <QVariantMap>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Server : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    bool actions = true;

public slots:
    QStringList GetCapabilities()
    {
        QStringList caps = {QStringLiteral("body")};
        if (actions)
            caps << QStringLiteral("actions");
        return caps;
    }

    uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actionList, const QVariantMap&, int)
    {
        const uint id = ++m_lastId;
        const QJsonObject note{{"id", int(id)},
                               {"app", app},
                               {"summary", summary},
                               {"body", body},
                               {"actions", QJsonArray::fromStringList(actionList)}};
        say("NOTIFY " + QJsonDocument(note).toJson(QJsonDocument::Compact));
        return id;
    }

    void CloseNotification(uint id) { emit NotificationClosed(id, 3); }

    QString GetServerInformation(QString& vendor, QString& version, QString& protocolVersion)
    {
        vendor = QStringLiteral("Sayvane tests");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("sayvane-notification-server");
    }

signals:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

private:
    uint m_lastId = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Server server;
    server.actions = !app.arguments().contains(QStringLiteral("--no-actions"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "notification-server: cannot own org.freedesktop.Notifications\n");
        return 3;
    }
    say("READY");

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, int(n));
        int newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(newline).trimmed().split(' ');
            pending.remove(0, newline + 1);
            if (words.value(0) == "INVOKE" && words.size() == 3)
                emit server.ActionInvoked(words[1].toUInt(), QString::fromUtf8(words[2]));
            else if (words.value(0) == "CLOSE" && words.size() == 2)
                emit server.NotificationClosed(words[1].toUInt(), 2);
        }
    });
    return app.exec();
}

#include "main.moc"
