#pragma once

#include "support/ScopedEnv.h"
#include "ui/settings/WindowServices.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace sayvane::test {

// The desktop as a test wants it: permission states it sets, and a record
// of what the buttons asked for (so no button relaunches the test).
class FakeServices final : public WindowServices {
public:
    Permissions::MicrophoneStatus mic = Permissions::MicrophoneStatus::authorized;
    bool trusted = true;
    std::optional<QString> device = QStringLiteral("Built-in Microphone");
    // The keys that are AltGr in the layout the test plays.
    QList<HotkeyChoice> altGrKeys;
    // How keyboard access is granted, where the desktop says more.
    QString keyboardHelp;
    QStringList calls;

    Permissions::MicrophoneStatus microphoneStatus() override { return mic; }
    bool accessibilityTrusted() override { return trusted; }
    void promptAccessibility() override { calls << QStringLiteral("promptAccessibility"); }
    void requestMicrophone() override { calls << QStringLiteral("requestMicrophone"); }
    void openSystemSettings(const QString& pane) override { calls << QStringLiteral("open:") + pane; }
    void resetAndRelaunch(const QString& service) override { calls << QStringLiteral("fix:") + service; }
    std::optional<QString> defaultInputDeviceName() override { return device; }
    bool keyIsAltGr(HotkeyChoice choice) override { return altGrKeys.contains(choice); }
    QString keyboardAccessHelp() override { return keyboardHelp; }
    void openModelsFolder() override { calls << QStringLiteral("openModelsFolder"); }
    void openUrl(const QUrl& url) override { calls << QStringLiteral("url:") + url.toString(); }
};

// Answers every request with a 200 announcing `length` bytes of a model file,
// sends `sent` of them and then stays silent with the connection open: a
// download that stops at a known fraction.
class StallingServer final : public QObject {
public:
    qint64 length = 1000;
    qint64 sent = 999;

    StallingServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    m_request.clear();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                  + QByteArray::number(length) + "\r\n\r\n");
                    // Qt reports download progress at most every 150 ms from
                    // the request on, so the body comes a little later.
                    QTimer::singleShot(300, socket, [this, socket] {
                        socket->write(QByteArray("lmgg" + QByteArray(length - 4, 'm')).left(sent));
                    });
                });
            }
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    // The repository address for SAYVANE_MODEL_REPOSITORY_URL.
    QByteArray repositoryUrl() const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort()) + "/repo/";
    }

private:
    QTcpServer m_server;
    QByteArray m_request;
};

// Creates an (empty) file, and the folders above it.
inline void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    (void)file.open(QIODevice::WriteOnly);
}

// Picks entry `index` of a picker as a user would.
inline void choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Whether `child` of `view` would be on screen with the view.
inline bool shown(const QWidget* child, const QWidget* view) { return child && child->isVisibleTo(view); }

}  // namespace sayvane::test
