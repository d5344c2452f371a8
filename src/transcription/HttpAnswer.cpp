#include "transcription/HttpAnswer.h"

#include "core/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>

#include <memory>

namespace sayvane {

namespace {

// Longest plain-text body that is taken as a message.
constexpr qsizetype kMaxPlainMessage = 300;

}  // namespace

HttpAnswer HttpAnswer::read(QNetworkReply* reply)
{
    HttpAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.hasResponse = status.isValid();
    answer.status = answer.hasResponse ? status.toInt() : 0;
    if (reply->isOpen())
        answer.body = reply->readAll();
    answer.contentType = reply->rawHeader("Content-Type");
    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (target.isValid())
        answer.redirectTarget = reply->url().resolved(target.toUrl());

    // Qt also reports HTTP error statuses as reply errors (codes 200 and up);
    // those are answers. Below 200 are the network-layer failures (refused,
    // closed, timed out, TLS, proxy), which end the request like a lost
    // connection even when a status line came first.
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && (!answer.hasResponse || error < 200))
        answer.transportError = Error{QStringLiteral("QNetworkReply"), static_cast<int>(error), reply->errorString()};
    return answer;
}

QString HttpAnswer::serviceMessage() const
{
    const QJsonDocument json = QJsonDocument::fromJson(body);
    if (json.isObject()) {
        const QJsonObject object = json.object();
        const QJsonValue error = object.value(QStringLiteral("error"));
        if (error.isString())
            return error.toString();
        const QJsonValue message = error.toObject().value(QStringLiteral("message"));
        if (message.isString())
            return message.toString();
        const QJsonValue detail = object.value(QStringLiteral("detail"));
        if (detail.isString())
            return detail.toString();
        // FastAPI's validation failures: a list of {"loc": […], "msg": "…"}.
        QStringList messages;
        for (const QJsonValue& item : detail.toArray()) {
            const QJsonValue msg = item.toObject().value(QStringLiteral("msg"));
            if (msg.isString())
                messages.append(msg.toString());
        }
        if (!messages.isEmpty())
            return messages.join(QStringLiteral("; "));
        const QJsonValue topMessage = object.value(QStringLiteral("message"));
        return error.isUndefined() && topMessage.isString() ? topMessage.toString() : QString();
    }
    const QString text = QString::fromUtf8(body).simplified();
    if (text.isEmpty() || text.size() > kMaxPlainMessage || text.startsWith(QLatin1Char('<'))
        || text.startsWith(QLatin1Char('{')) || text.startsWith(QLatin1Char('[')))
        return {};
    return text;
}

namespace HttpExchange {

namespace {

QNetworkRequest prepared(QNetworkRequest request, const HttpLimits& limits)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(limits.stall.count()));
    return request;
}

QNetworkReply* watch(QNetworkReply* reply, const HttpLimits& limits, Clock& clock,
                     std::function<void(const HttpAnswer&)> done)
{
    // The network side stops reading once a little more than the limit waits
    // unread, so an oversized answer never piles up in memory.
    reply->setReadBufferSize(limits.maxBodyBytes + 64 * 1024);

    auto cut = std::make_shared<HttpAnswer::Cut>(HttpAnswer::Cut::none);
    auto cutFor = [reply, cut](HttpAnswer::Cut why) {
        if (*cut != HttpAnswer::Cut::none || reply->isFinished())
            return;
        *cut = why;
        reply->abort();
    };
    const qint64 maxBody = limits.maxBodyBytes;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBody, cutFor] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBody)
            cutFor(HttpAnswer::Cut::tooLarge);
    });
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, maxBody, cutFor] {
        if (reply->bytesAvailable() > maxBody)
            cutFor(HttpAnswer::Cut::tooLarge);
    });
    clock.singleShot(limits.deadline, reply, [cutFor] { cutFor(HttpAnswer::Cut::deadline); });

    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, cut, done = std::move(done)] {
        reply->deleteLater();
        HttpAnswer answer = HttpAnswer::read(reply);
        // Qt's transfer time-out is the only other thing that cancels a reply.
        if (*cut == HttpAnswer::Cut::none && reply->error() == QNetworkReply::OperationCanceledError)
            *cut = HttpAnswer::Cut::stall;
        if (*cut != HttpAnswer::Cut::none) {
            answer.cut = *cut;
            answer.transportError.reset();
            answer.body.clear();
        }
        done(answer);
    });
    return reply;
}

}  // namespace

QNetworkReply* post(QNetworkAccessManager& network, QNetworkRequest request, const QByteArray& body,
                    const HttpLimits& limits, Clock& clock, std::function<void(const HttpAnswer&)> done)
{
    return watch(network.post(prepared(std::move(request), limits), body), limits, clock, std::move(done));
}

QNetworkReply* get(QNetworkAccessManager& network, QNetworkRequest request, const HttpLimits& limits, Clock& clock,
                   std::function<void(const HttpAnswer&)> done)
{
    return watch(network.get(prepared(std::move(request), limits)), limits, clock, std::move(done));
}

}  // namespace HttpExchange

}  // namespace sayvane
