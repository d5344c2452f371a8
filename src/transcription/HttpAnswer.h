#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace sayvane {

class Clock;

// What one request may take: an overall deadline, the longest time without
// any bytes moving either way, and the largest answer body.
struct HttpLimits {
    std::chrono::milliseconds deadline;
    std::chrono::milliseconds stall;
    qint64 maxBodyBytes = 0;

    // A transcript answer is a few lines of JSON; anything bigger is not one.
    static constexpr qint64 kMaxTranscriptBytes = 4 << 20;
    // A limit in whole seconds, rounded up, as messages name it.
    static int wholeSeconds(std::chrono::milliseconds limit) { return static_cast<int>((limit.count() + 999) / 1000); }
};

// What came back for one finished request, read the way both transcription
// clients need it: a transport failure (no answer, connection lost) is passed
// on as the HTTP client's own error; a request ended by one of its limits says
// which; any HTTP answer, whatever its status, is handed over with its body.
struct HttpAnswer {
    enum class Cut { none, deadline, stall, tooLarge };

    std::optional<Error> transportError;
    Cut cut = Cut::none;
    bool hasResponse = false;  // an HTTP status line arrived
    int status = 0;            // 0 without a response
    QByteArray body;
    QByteArray contentType;  // the answer's Content-Type header, as sent
    QUrl redirectTarget;     // where a 3xx answer pointed, made absolute

    bool isSuccess() const { return status >= 200 && status < 300; }
    bool isRedirect() const { return status >= 300 && status < 400; }

    static HttpAnswer read(QNetworkReply* reply);

    // The message an error answer carries, as services write it: the
    // "message" of an {"error": {"message": …}} object, an {"error": "…"}
    // text, FastAPI's {"detail": "…"} (or its list of {"msg": …}), a
    // top-level {"message": "…"}, or a short plain-text body (whisper-server's
    // "Invalid request"). Empty when there is none (an HTML page, an empty
    // body).
    QString serviceMessage() const;
};

namespace HttpExchange {

// Posts `body` and calls `done` exactly once, on the thread of `network`,
// with the answer. Redirects are never followed: a 3xx comes back as the
// answer. The request is cut when the deadline passes (timed by `clock`),
// when nothing moves for the stall limit, and as soon as the answer is known
// to be larger than the body limit (by its length header, or while it
// arrives), so an oversized body is never read whole.
QNetworkReply* post(QNetworkAccessManager& network, QNetworkRequest request, const QByteArray& body,
                    const HttpLimits& limits, Clock& clock, std::function<void(const HttpAnswer&)> done);
// The same for a GET.
QNetworkReply* get(QNetworkAccessManager& network, QNetworkRequest request, const HttpLimits& limits, Clock& clock,
                   std::function<void(const HttpAnswer&)> done);

}  // namespace HttpExchange

}  // namespace sayvane
