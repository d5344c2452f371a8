#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace sayvane::test {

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

}  // namespace sayvane::test
