#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>

#include <functional>

namespace sayvane::test {

struct HttpRequest {
    QByteArray method;
    QByteArray target;                   // path with query, e.g. "/v1/x?y=1"
    QByteArray path;                     // path without query
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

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

    static HttpResponse text(int status, const QByteArray& body,
                             const QByteArray& contentType = "text/plain");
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
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    void close();

    // `method` "*" matches any method. A later registration for the same
    // method and path replaces the earlier one.
    void route(const QByteArray& method, const QByteArray& path, Handler handler);
    void route(const QByteArray& method, const QByteArray& path, const HttpResponse& fixed);
    void setFallback(Handler handler);

    QList<HttpRequest> requests() const { return m_requests; }
    int requestCount() const { return static_cast<int>(m_requests.size()); }
    // Spins the event loop until `count` requests have arrived.
    bool waitForRequests(int count, int timeoutMs = 5000);

signals:
    void requestReceived(const sayvane::test::HttpRequest& request);

private:
    void onConnection();

    QTcpServer m_server;
    QMap<QPair<QByteArray, QByteArray>, Handler> m_routes;
    Handler m_fallback;
    QList<HttpRequest> m_requests;
};

}  // namespace sayvane::test
