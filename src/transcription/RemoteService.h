#pragma once

#include "transcription/HttpAnswer.h"

#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace sayvane {

class Clock;

// What the remote client and the connection test share when they talk to an
// OpenAI-compatible service.
namespace RemoteService {

// One manager for every request to a remote service, made on the main
// thread at first use.
QNetworkAccessManager& network();

// A request to `url`, with the key (when there is one) in the Authorization
// header only.
QNetworkRequest keyedRequest(const QUrl& url, const QString& key);

// The ids of an OpenAI model list ({"data": [{"id": "…"}, …]}), in the
// order given; nothing when the body is not one.
std::optional<QStringList> modelIds(const QByteArray& body);

// Fetches the service's model list from `url` (see RemoteEndpoint) and
// calls `done` once on the main thread with the answer and, when the answer
// is a model list, its ids.
void fetchModels(const QUrl& url, const QString& key, std::chrono::milliseconds deadline, Clock& clock,
                 std::function<void(const HttpAnswer&, const std::optional<QStringList>&)> done);

// A service may echo what it was sent; the key never reaches a message.
QString withoutKey(QString message, const QString& key);

}  // namespace RemoteService

}  // namespace sayvane
