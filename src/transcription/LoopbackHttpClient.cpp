#include "transcription/LoopbackHttpClient.h"

#include "core/Clock.h"
#include "transcription/RequestAbort.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace sayvane {

namespace {

// Idle connections kept for the next request.
constexpr int kMaxIdleConnections = 2;
// Longest status line and header block taken from a server.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

}  // namespace

// One request and its answer, on one connection.
class LoopbackHttpClient::Exchange final : public QObject {
public:
    Exchange(LoopbackHttpClient& client, QUrl url, QByteArray request, HttpLimits limits,
             std::function<void(const HttpAnswer&)> done)
        : m_client(client), m_url(std::move(url)), m_request(std::move(request)), m_limits(limits),
          m_done(std::move(done)), m_deadline(client.m_clock.createTimer()), m_stall(client.m_clock.createTimer())
    {
        m_deadline->setSingleShot(true);
        m_deadline->setCallback([this] { end(cutAnswer(HttpAnswer::Cut::deadline), false); });
        m_stall->setSingleShot(true);
        m_stall->setCallback([this] { end(cutAnswer(HttpAnswer::Cut::stall), false); });
    }

    ~Exchange() override { release(); }

    void begin(QTcpSocket* reused)
    {
        m_deadline->start(m_limits.deadline);
        if (reused) {
            m_reused = true;
            attach(reused);
            send();
            return;
        }
        connectFresh();
    }

    // Ends the request now, its connection closed.
    void cancel() { fail(QStringLiteral("The request was cancelled.")); }

    QTcpSocket* takeSocket()
    {
        QTcpSocket* socket = m_socket;
        if (socket)
            socket->disconnect(this);
        m_socket = nullptr;
        return socket;
    }

private:
    void connectFresh()
    {
        auto* socket = new QTcpSocket(&m_client);
        attach(socket);
        connect(socket, &QTcpSocket::connected, this, [this] { send(); });
        socket->connectToHost(m_url.host(), static_cast<quint16>(m_url.port(80)));
    }

    void attach(QTcpSocket* socket)
    {
        m_socket = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this] { onData(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { m_stall->start(m_limits.stall); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { onClosed(); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { onClosed(); });
        m_stall->start(m_limits.stall);
    }

    void send()
    {
        // Small writes leave at once instead of waiting for an acknowledgement.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_socket->write(m_request);
    }

    void onData()
    {
        if (!m_socket)
            return;
        m_stall->start(m_limits.stall);
        m_buffer += m_socket->readAll();
        m_answered = true;
        parse();
    }

    // The server closed the connection, or it failed.
    void onClosed()
    {
        if (!m_socket || m_ended)
            return;
        if (!m_buffer.isEmpty() || m_socket->bytesAvailable() > 0) {
            m_buffer += m_socket->readAll();
            parse();
            if (m_ended)
                return;
        }
        if (m_headersDone && m_length < 0) {
            // The body ran to the end of the connection.
            m_answer.body = m_buffer;
            end(m_answer, false);
            return;
        }
        if (m_reused && !m_answered) {
            // The server had closed this kept-alive connection before it read
            // anything: the request goes once more, on a new connection.
            m_reused = false;
            release();
            connectFresh();
            return;
        }
        HttpAnswer answer;
        answer.transportError =
            Error{QStringLiteral("QAbstractSocket"), static_cast<int>(m_socket->error()), m_socket->errorString()};
        end(answer, false);
    }

    void parse()
    {
        if (!m_headersDone && !parseHeaders())
            return;
        if (m_length >= 0 && m_buffer.size() >= m_length) {
            m_answer.body = m_buffer.left(m_length);
            end(m_answer, m_keepAlive && m_buffer.size() == m_length);
            return;
        }
        if (m_buffer.size() > m_limits.maxBodyBytes)
            end(cutAnswer(HttpAnswer::Cut::tooLarge), false);
    }

    bool parseHeaders()
    {
        const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (m_buffer.size() > kMaxHeaderBytes)
                fail(LoopbackHttpClient::tr("The answer's headers are too long."));
            return false;
        }
        const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
        m_buffer.remove(0, headerEnd + 4);
        const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
        bool ok = false;
        m_answer.status = status.value(1).toInt(&ok);
        if (!status.value(0).startsWith("HTTP/1.") || !ok) {
            fail(LoopbackHttpClient::tr("The answer is not HTTP."));
            return false;
        }
        m_answer.hasResponse = true;
        m_keepAlive = status.value(0) == "HTTP/1.1";
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                const qint64 length = value.toLongLong(&ok);
                m_length = ok && length >= 0 ? length : -1;
            } else if (name == "transfer-encoding" && value.toLower() != "identity") {
                // whisper-server sends every answer with its length.
                fail(LoopbackHttpClient::tr("The answer's transfer encoding is not supported."));
                return false;
            } else if (name == "connection")
                m_keepAlive = m_keepAlive ? !value.toLower().contains("close") : value.toLower().contains("keep-alive");
            else if (name == "location")
                m_answer.redirectTarget = m_url.resolved(QUrl::fromEncoded(value));
        }
        m_headersDone = true;
        if (m_length > m_limits.maxBodyBytes) {
            end(cutAnswer(HttpAnswer::Cut::tooLarge), false);
            return false;
        }
        // Answers that carry no body.
        if ((m_answer.status >= 100 && m_answer.status < 200) || m_answer.status == 204 || m_answer.status == 304)
            m_length = 0;
        return true;
    }

    HttpAnswer cutAnswer(HttpAnswer::Cut why)
    {
        HttpAnswer answer;
        answer.cut = why;
        return answer;
    }

    void fail(const QString& message)
    {
        HttpAnswer answer;
        answer.transportError =
            Error{QStringLiteral("QAbstractSocket"), static_cast<int>(QAbstractSocket::UnknownSocketError), message};
        end(answer, false);
    }

    void end(const HttpAnswer& answer, bool keepConnection)
    {
        if (m_ended)
            return;
        m_ended = true;
        m_deadline->stop();
        m_stall->stop();
        if (!keepConnection)
            release();
        // `done` may destroy the client; nothing of this object is used after it.
        auto done = std::move(m_done);
        LoopbackHttpClient& client = m_client;
        client.finished(this, keepConnection);  // deletes this exchange
        done(answer);
    }

    // Closes and forgets this exchange's connection.
    void release()
    {
        if (!m_socket)
            return;
        QTcpSocket* socket = m_socket;
        m_socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }

    LoopbackHttpClient& m_client;
    QUrl m_url;
    QByteArray m_request;
    HttpLimits m_limits;
    std::function<void(const HttpAnswer&)> m_done;
    std::unique_ptr<Timer> m_deadline;
    std::unique_ptr<Timer> m_stall;
    QTcpSocket* m_socket = nullptr;
    bool m_reused = false;
    bool m_answered = false;
    bool m_headersDone = false;
    bool m_keepAlive = false;
    bool m_ended = false;
    qint64 m_length = -1;
    QByteArray m_buffer;
    HttpAnswer m_answer;
};

LoopbackHttpClient::LoopbackHttpClient(Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

LoopbackHttpClient::~LoopbackHttpClient()
{
    m_running.clear();
    for (QTcpSocket* socket : std::as_const(m_idle))
        socket->abort();
}

void LoopbackHttpClient::post(const QUrl& url, const Headers& headers, const QByteArray& body, const HttpLimits& limits,
                              std::function<void(const HttpAnswer&)> done, const std::shared_ptr<RequestAbort>& abort)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray request = "POST " + target + " HTTP/1.1\r\nHost: " + url.host().toLatin1() + ':'
        + QByteArray::number(url.port(80)) + "\r\n";
    for (const auto& [name, value] : headers)
        request += name + ": " + value + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n";
    request += body;

    QTcpSocket* reused = nullptr;
    while (!m_idle.isEmpty() && !reused) {
        QTcpSocket* socket = m_idle.takeLast();
        if (socket->state() == QAbstractSocket::ConnectedState) {
            socket->disconnect(this);
            reused = socket;
        } else {
            socket->deleteLater();
        }
    }
    if (abort) {
        // The abort no longer reaches the request once it has answered.
        done = [abort, done = std::move(done)](const HttpAnswer& answer) {
            abort->setHandler({});
            done(answer);
        };
    }
    m_running.push_back(std::make_unique<Exchange>(*this, url, std::move(request), limits, std::move(done)));
    Exchange* exchange = m_running.back().get();
    exchange->begin(reused);
    if (abort) {
        QPointer<Exchange> guard(exchange);
        if (abort->isAborted())
            QTimer::singleShot(0, exchange, [guard] {
                if (guard)
                    guard->cancel();
            });
        else
            abort->setHandler([guard] {
                if (guard)
                    guard->cancel();
            });
    }
}

void LoopbackHttpClient::finished(Exchange* exchange, bool keepConnection)
{
    const auto it =
        std::find_if(m_running.begin(), m_running.end(), [exchange](const auto& e) { return e.get() == exchange; });
    if (it == m_running.end())
        return;
    if (keepConnection) {
        if (QTcpSocket* socket = exchange->takeSocket()) {
            if (m_idle.size() < kMaxIdleConnections) {
                // An idle connection the server closes is let go of at once.
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    m_idle.removeAll(socket);
                    socket->deleteLater();
                });
                m_idle.append(socket);
            } else {
                socket->abort();
                socket->deleteLater();
            }
        }
    }
    std::unique_ptr<Exchange> done = std::move(*it);
    m_running.erase(it);
    done.release()->deleteLater();
}

}  // namespace sayvane
