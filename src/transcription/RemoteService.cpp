#include "transcription/RemoteService.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>

namespace sayvane::RemoteService {

namespace {

// A model list is a few kilobytes; LocalAI's with every gallery entry is
// larger, but not this large.
constexpr qint64 kMaxModelListBytes = 4 << 20;

}  // namespace

QNetworkAccessManager& network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

QNetworkRequest keyedRequest(const QUrl& url, const QString& key)
{
    QNetworkRequest request(url);
    if (!key.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    return request;
}

std::optional<QStringList> modelIds(const QByteArray& body)
{
    const QJsonValue data = QJsonDocument::fromJson(body).object().value(QStringLiteral("data"));
    if (!data.isArray())
        return std::nullopt;
    QStringList ids;
    for (const QJsonValue& entry : data.toArray()) {
        const QJsonValue id = entry.toObject().value(QStringLiteral("id"));
        if (id.isString() && !id.toString().isEmpty() && !ids.contains(id.toString()))
            ids.append(id.toString());
    }
    return ids;
}

void fetchModels(const QUrl& url, const QString& key, std::chrono::milliseconds deadline, Clock& clock,
                 std::function<void(const HttpAnswer&, const std::optional<QStringList>&)> done)
{
    HttpExchange::get(network(), keyedRequest(url, key), HttpLimits{deadline, deadline, kMaxModelListBytes}, clock,
                      [done = std::move(done)](const HttpAnswer& answer) {
                          std::optional<QStringList> ids;
                          if (answer.isSuccess() && !answer.transportError && answer.cut == HttpAnswer::Cut::none)
                              ids = modelIds(answer.body);
                          done(answer, ids);
                      });
}

QString withoutKey(QString message, const QString& key)
{
    // A service may echo what it was sent, in its own letter case.
    if (!key.isEmpty())
        message.replace(key, QStringLiteral("…"), Qt::CaseInsensitive);
    return message;
}

}  // namespace sayvane::RemoteService
