#pragma once

#include "transcription/HttpAnswer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;

namespace sayvane {

class Clock;
class RequestAbort;

// A small HTTP/1.1 client for the local engine: plain HTTP to a server on
// this computer, connections kept alive between requests, and every request
// written in one piece on a socket with TCP_NODELAY. Qt's own client writes a
// body in 16 KB pieces without TCP_NODELAY, and on a kept-alive connection
// the last piece then waits for the server's delayed acknowledgement (about
// 40 ms) before it leaves: a delay between the end of a dictation and the
// request that this client never has.
//
// Redirects are never followed. A request is cut at its deadline, after its
// stall limit without any bytes moving, and as soon as its answer is known to
// be larger than the body limit. A request on a kept-alive connection that
// the server had closed meanwhile (before any answer) is sent once more on a
// new connection. Lives on the thread that made it.
class LoopbackHttpClient final : public QObject {
    Q_OBJECT

public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit LoopbackHttpClient(Clock& clock, QObject* parent = nullptr);
    ~LoopbackHttpClient() override;

    // Sends one request; `done` is called exactly once, later, on this
    // thread, unless the client is destroyed first. Host, Content-Length and
    // Connection are added here. An `abort` ends the request (its connection
    // closed) with a transport error.
    void post(const QUrl& url, const Headers& headers, const QByteArray& body, const HttpLimits& limits,
              std::function<void(const HttpAnswer&)> done, const std::shared_ptr<RequestAbort>& abort = {});

private:
    class Exchange;
    friend class Exchange;

    void finished(Exchange* exchange, bool keepConnection);

    Clock& m_clock;
    std::vector<std::unique_ptr<Exchange>> m_running;
    QList<QTcpSocket*> m_idle;
};

}  // namespace sayvane
