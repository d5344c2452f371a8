#pragma once

#include "core/Error.h"

#include <QByteArray>

#include <optional>

class QNetworkReply;

namespace sayvane {

// What came back for one finished request, read the way both transcription
// clients need it: a transport failure (no answer, time-out, connection lost)
// is passed on as the HTTP client's own error, while any HTTP answer, whatever
// its status, is handed over with its body.
struct HttpAnswer {
    std::optional<Error> transportError;
    bool hasResponse = false;  // an HTTP status line arrived
    int status = 0;            // 0 without a response
    QByteArray body;

    static HttpAnswer read(QNetworkReply* reply);
};

}  // namespace sayvane
