#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>

#include <functional>

namespace sayvane::test {

class Connection;

struct HttpRequest {
    QByteArray method;
    QByteArray target;                     // path with query, e.g. "/v1/x?y=1"
    QByteArray path;                       // path without query
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    // When the whole request had arrived, in nanoseconds of the monotonic
    // clock (the same clock in every process of the machine).
    qint64 receivedAtNs = 0;
    int connection = 0;  // which connection it came on, counted from 1

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;               // wait this long before answering
    bool dropConnection = false;   // close without any answer
    qint64 sendOnlyBytes = -1;     // send headers and this many body bytes, then close
    bool noContentLength = false;  // end the body by closing the connection
    int trickleIntervalMs = 0;     // send the body one byte at a time, this far apart
    qint64 generatedBytes = -1;    // a body of this many bytes, made as the socket drains
    bool closeAfterSend = false;   // close once answered, even when keep-alive was announced

    static HttpResponse text(int status, const QByteArray& body, const QByteArray& contentType = "text/plain");
    static HttpResponse json(const QByteArray& body, int status = 200);
    static HttpResponse redirect(const QByteArray& location, int status = 302);
};

// Answers each request with the handler registered for its method and path
// (or 404). Every request is recorded in order. Lives on the thread that made
// it; serves from that thread's event loop.
class LocalHttpServer final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    // Listens on 127.0.0.1 on a free port. Returns false on failure.
    bool listen();
    // Listens on 127.0.0.1 on the given port (0 picks a free one).
    bool listen(quint16 port);
    // The same with SO_REUSEPORT, so that other sockets of this user with
    // the option set may listen on that port as well.
    bool listenSharingPort(quint16 port);
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    void close();

    // Keeps connections open between requests (HTTP/1.1 keep-alive) for at
    // most `maxRequests` requests each, closing one that stays idle for
    // `idleTimeoutMs`; off by default (every answer closes its connection).
    void setKeepAlive(bool on, int maxRequests = 100, int idleTimeoutMs = 5000);
    // Headers added to every answer.
    void addDefaultHeader(const QByteArray& name, const QByteArray& value);

    // `method` "*" matches any method. A later registration for the same
    // method and path replaces the earlier one.
    void route(const QByteArray& method, const QByteArray& path, Handler handler);
    void route(const QByteArray& method, const QByteArray& path, const HttpResponse& fixed);
    void setFallback(Handler handler);

    QList<HttpRequest> requests() const { return m_requests; }
    int requestCount() const { return static_cast<int>(m_requests.size()); }
    // Spins the event loop until `count` requests have arrived.
    bool waitForRequests(int count, int timeoutMs = 5000);
    // Body bytes handed to the sockets so far, over all answers.
    qint64 bodyBytesSent() const { return m_bodyBytesSent; }

signals:
    void requestReceived(const sayvane::test::HttpRequest& request);

private:
    void onConnection();
    HttpResponse dispatch(const HttpRequest& request);

    friend class Connection;
    QTcpServer m_server;
    bool m_keepAlive = false;
    int m_maxRequests = 100;
    int m_idleTimeoutMs = 5000;
    QList<QPair<QByteArray, QByteArray>> m_defaultHeaders;
    qint64 m_bodyBytesSent = 0;
    int m_connections = 0;
    QMap<QPair<QByteArray, QByteArray>, Handler> m_routes;
    Handler m_fallback;
    QList<HttpRequest> m_requests;
};

}  // namespace sayvane::test
