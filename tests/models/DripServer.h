#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace sayvane::test {

// Answers every request with a 200 whose body, a model file by its first
// bytes, arrives slowly: `chunks` pieces of `chunkBytes`, one every
// `intervalMs`. The advertised length is `chunks * chunkBytes` unless
// `stallAfter` cuts the body short, in which case the connection then stays
// open and silent.
class DripServer final : public QObject {
public:
    int chunks = 10;
    int chunkBytes = 64 * 1024;
    int intervalMs = 60;
    int stallAfter = -1;  // chunks sent before going silent; -1 sends all

    DripServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QByteArray body() const { return "lmgg" + QByteArray(qsizetype(chunks) * chunkBytes - 4, 'm'); }

private:
    void serve(QTcpSocket* socket)
    {
        auto* request = new QByteArray;
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            if (!request->contains("\r\n\r\n") || request->isEmpty())
                return;
            request->clear();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                          + QByteArray::number(qsizetype(chunks) * chunkBytes) + "\r\nConnection: close\r\n\r\n");
            auto* timer = new QTimer(socket);
            auto* sent = new int(0);
            connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
                if (*sent == stallAfter) {
                    timer->stop();
                    return;
                }
                socket->write(body().mid(qsizetype(*sent) * chunkBytes, chunkBytes));
                if (++*sent == chunks) {
                    timer->stop();
                    socket->disconnectFromHost();
                }
            });
            connect(socket, &QObject::destroyed, [sent] { delete sent; });
            timer->start(intervalMs);
        });
        connect(socket, &QObject::destroyed, [request] { delete request; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer m_server;
};

}  // namespace sayvane::test
