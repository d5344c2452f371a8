#include "transcription/HttpAnswer.h"

#include <QNetworkReply>

namespace sayvane {

HttpAnswer HttpAnswer::read(QNetworkReply* reply)
{
    HttpAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.hasResponse = status.isValid();
    answer.status = answer.hasResponse ? status.toInt() : 0;
    if (reply->isOpen())
        answer.body = reply->readAll();

    // Qt also reports HTTP error statuses as reply errors (codes 200 and up);
    // those are answers. Below 200 are the network-layer failures (refused,
    // closed, timed out, TLS, proxy), which end the request like a lost
    // connection even when a status line came first.
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && (!answer.hasResponse || error < 200))
        answer.transportError = Error{QStringLiteral("QNetworkReply"), static_cast<int>(error),
                                      reply->errorString()};
    return answer;
}

}  // namespace sayvane
