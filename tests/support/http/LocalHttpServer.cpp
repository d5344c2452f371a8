#include "support/http/LocalHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sayvane::test {

HttpResponse HttpResponse::text(int status, const QByteArray& body, const QByteArray& contentType)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers.append({"Content-Type", contentType});
    return r;
}

HttpResponse HttpResponse::json(const QByteArray& body, int status) { return text(status, body, "application/json"); }

HttpResponse HttpResponse::redirect(const QByteArray& location, int status)
{
    HttpResponse r;
    r.status = status;
    r.headers.append({"Location", location});
    return r;
}

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

}  // namespace

// Reads one request at a time from a connection and answers it.
class Connection final : public QObject {
public:
    Connection(QTcpSocket* socket, LocalHttpServer* server, int number)
        : QObject(socket), m_socket(socket), m_server(server), m_number(number)
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] { onData(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { feedGenerated(); });
        m_idle.setSingleShot(true);
        connect(&m_idle, &QTimer::timeout, this, [this] { m_socket->disconnectFromHost(); });
        if (m_server->m_keepAlive)
            m_idle.start(m_server->m_idleTimeoutMs);
    }

private:
    void onData()
    {
        if (m_busy)
            return;
        m_buffer += m_socket->readAll();
        const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
        HttpRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        const qsizetype q = request.target.indexOf('?');
        request.path = q < 0 ? request.target : request.target.left(q);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (m_buffer.size() < headerEnd + 4 + length)
            return;
        request.receivedAtNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        request.body = m_buffer.mid(headerEnd + 4, length);
        request.connection = m_number;
        m_buffer.remove(0, headerEnd + 4 + length);

        m_busy = true;
        m_idle.stop();
        ++m_served;
        const HttpResponse response = m_server->dispatch(request);
        QPointer<QTcpSocket> socket = m_socket;
        auto answer = [this, socket, response] {
            if (!socket)
                return;
            send(response);
        };
        if (response.delayMs > 0)
            QTimer::singleShot(response.delayMs, this, answer);
        else
            answer();
    }

    bool keepsOpen(const HttpResponse& response) const
    {
        return m_server->m_keepAlive && m_served < m_server->m_maxRequests && !response.noContentLength
            && response.sendOnlyBytes < 0;
    }

    void send(const HttpResponse& response)
    {
        if (response.dropConnection) {
            m_socket->abort();
            return;
        }
        const bool open = keepsOpen(response);
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        for (const auto& [name, value] : m_server->m_defaultHeaders)
            head += name + ": " + value + "\r\n";
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        const qint64 length = response.generatedBytes >= 0 ? response.generatedBytes : response.body.size();
        if (!response.noContentLength)
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        head += open ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        m_socket->write(head);
        if (response.sendOnlyBytes >= 0) {
            writeBody(response.body.left(response.sendOnlyBytes));
            m_socket->flush();
            QTcpSocket* socket = m_socket;
            QTimer::singleShot(50, socket, [socket] { socket->abort(); });
            return;
        }
        if (response.generatedBytes >= 0) {
            m_generatedLeft = response.generatedBytes;
            m_closeAfterGenerated = !open;
            feedGenerated();
            return;
        }
        if (response.trickleIntervalMs > 0) {
            auto* timer = new QTimer(this);
            auto sent = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, this, [this, timer, sent, response, open] {
                if (*sent < response.body.size())
                    writeBody(response.body.mid((*sent)++, 1));
                if (*sent >= response.body.size()) {
                    timer->deleteLater();
                    finish(open);
                }
            });
            timer->start(response.trickleIntervalMs);
            return;
        }
        writeBody(response.body);
        finish(open && !response.closeAfterSend);
    }

    void writeBody(const QByteArray& bytes)
    {
        m_socket->write(bytes);
        m_server->m_bodyBytesSent += bytes.size();
    }

    // Tops the socket's buffer up to 256 KB while a generated body is going out.
    void feedGenerated()
    {
        if (m_generatedLeft <= 0)
            return;
        constexpr qint64 kChunk = 64 * 1024;
        while (m_generatedLeft > 0 && m_socket->bytesToWrite() < 4 * kChunk) {
            const qint64 n = std::min(kChunk, m_generatedLeft);
            writeBody(QByteArray(n, 'x'));
            m_generatedLeft -= n;
        }
        if (m_generatedLeft == 0)
            finish(!m_closeAfterGenerated);
    }

    void finish(bool open)
    {
        if (!open) {
            m_socket->disconnectFromHost();
            return;
        }
        m_busy = false;
        m_idle.start(m_server->m_idleTimeoutMs);
        if (!m_buffer.isEmpty() || m_socket->bytesAvailable() > 0)
            QTimer::singleShot(0, this, [this] { onData(); });
    }

    QTcpSocket* m_socket;
    LocalHttpServer* m_server;
    int m_number;
    QByteArray m_buffer;
    bool m_busy = false;
    int m_served = 0;
    QTimer m_idle;
    qint64 m_generatedLeft = 0;
    bool m_closeAfterGenerated = true;
};

LocalHttpServer::LocalHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onConnection);
}

LocalHttpServer::~LocalHttpServer() = default;

bool LocalHttpServer::listen() { return listen(0); }
bool LocalHttpServer::listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }

bool LocalHttpServer::listenSharingPort(quint16 port)
{
    // QTcpServer has no way to set the option before it binds: the socket is
    // made here and handed over listening.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0
        || !m_server.setSocketDescriptor(fd)) {
        ::close(fd);
        return false;
    }
    return true;
}
quint16 LocalHttpServer::port() const { return m_server.serverPort(); }
QString LocalHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:") + QString::number(port()); }
void LocalHttpServer::close() { m_server.close(); }

void LocalHttpServer::setKeepAlive(bool on, int maxRequests, int idleTimeoutMs)
{
    m_keepAlive = on;
    m_maxRequests = maxRequests;
    m_idleTimeoutMs = idleTimeoutMs;
}

void LocalHttpServer::addDefaultHeader(const QByteArray& name, const QByteArray& value)
{
    m_defaultHeaders.append({name, value});
}

void LocalHttpServer::route(const QByteArray& method, const QByteArray& path, Handler handler)
{
    m_routes.insert({method, path}, std::move(handler));
}

void LocalHttpServer::route(const QByteArray& method, const QByteArray& path, const HttpResponse& fixed)
{
    route(method, path, [fixed](const HttpRequest&) { return fixed; });
}

void LocalHttpServer::setFallback(Handler handler) { m_fallback = std::move(handler); }

bool LocalHttpServer::waitForRequests(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (requestCount() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void LocalHttpServer::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        new Connection(socket, this, ++m_connections);
    }
}

HttpResponse LocalHttpServer::dispatch(const HttpRequest& request)
{
    m_requests.append(request);
    emit requestReceived(request);
    Handler handler = m_routes.value({request.method, request.path});
    if (!handler)
        handler = m_routes.value({"*", request.path});
    if (!handler)
        handler = m_fallback;
    if (!handler)
        return HttpResponse::text(404, "not found");
    return handler(request);
}

}  // namespace sayvane::test
