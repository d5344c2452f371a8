#include "transcription/LanguageModelCleanup.h"

#include "core/Clock.h"
#include "transcription/HttpAnswer.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>

namespace sayvane::LanguageModelCleanup {

namespace {

// A clean-up is a paragraph or two; anything bigger is not one.
constexpr qint64 kMaxAnswerBytes = 1 << 20;

// One manager for each kind of service, made on the main thread at first
// use. Text for this computer never goes through a proxy, which could be
// elsewhere.
QNetworkAccessManager& network(bool onThisComputer)
{
    static QPointer<QNetworkAccessManager> local;
    static QPointer<QNetworkAccessManager> remote;
    QPointer<QNetworkAccessManager>& manager = onThisComputer ? local : remote;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        if (onThisComputer)
            manager->setProxy(QNetworkProxy::NoProxy);
    }
    return *manager;
}

QString contentOf(const QByteArray& body)
{
    const QJsonArray choices = QJsonDocument::fromJson(body).object().value(QStringLiteral("choices")).toArray();
    const QJsonValue content =
        choices.first().toObject().value(QStringLiteral("message")).toObject().value(QStringLiteral("content"));
    return content.isString() ? content.toString() : QString();
}

bool hasContent(const QByteArray& body)
{
    const QJsonArray choices = QJsonDocument::fromJson(body).object().value(QStringLiteral("choices")).toArray();
    return choices.first()
        .toObject()
        .value(QStringLiteral("message"))
        .toObject()
        .value(QStringLiteral("content"))
        .isString();
}

}  // namespace

QString llamaCppURL() { return QStringLiteral("http://127.0.0.1:8080/v1"); }
QString ollamaURL() { return QStringLiteral("http://127.0.0.1:11434/v1"); }

std::optional<QUrl> completionsURL(const QString& base)
{
    if (base.trimmed().isEmpty())
        return std::nullopt;
    QUrl url(base.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return std::nullopt;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("chat/completions"));
    return url;
}

bool isOnThisComputer(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString serviceOf(const QString& base)
{
    const std::optional<QUrl> url = completionsURL(base);
    if (!url)
        return {};
    const int defaultPort = url->scheme() == QLatin1String("https") ? 443 : 80;
    return url->scheme() + QStringLiteral("://") + url->host(QUrl::FullyEncoded) + QLatin1Char(':')
        + QString::number(url->port(defaultPort));
}

bool maySend(const Config& config)
{
    const std::optional<QUrl> url = completionsURL(config.cleanupURL);
    if (!url)
        return false;
    if (isOnThisComputer(*url))
        return true;
    return !config.cleanupConfirmedService.isEmpty() && config.cleanupConfirmedService == serviceOf(config.cleanupURL);
}

std::optional<QString> acceptedAnswer(const QString& input, const QString& content)
{
    static const QRegularExpression thinking(QStringLiteral("<think>.*?</think>"),
                                             QRegularExpression::DotMatchesEverythingOption
                                                 | QRegularExpression::CaseInsensitiveOption);
    QString text = content;
    text.remove(thinking);
    // Some chat templates open the block in the prompt: only its end shows.
    const qsizetype end = text.lastIndexOf(QLatin1String("</think>"), -1, Qt::CaseInsensitive);
    if (end >= 0)
        text = text.mid(end + 8);
    // An unfinished block is all reasoning.
    if (text.contains(QLatin1String("<think>"), Qt::CaseInsensitive))
        return std::nullopt;
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 2 * input.trimmed().size())
        return std::nullopt;
    if (text.startsWith(QLatin1String("```")) || text.endsWith(QLatin1String("```")))
        return std::nullopt;
    return text;
}

void run(const QString& text, const Config& config, std::chrono::milliseconds budget, Clock& clock,
         std::function<void(const Result&)> done)
{
    const std::optional<QUrl> url = completionsURL(config.cleanupURL);
    if (!url) {
        done(Result{Outcome::failed, text, QStringLiteral("no valid service URL")});
        return;
    }
    if (!maySend(config)) {
        done(Result{Outcome::notConfirmed, text, QStringLiteral("the service is not confirmed")});
        return;
    }
    if (budget.count() <= 0) {
        done(Result{Outcome::tooSlow, text, QStringLiteral("no time left")});
        return;
    }

    QJsonObject body{
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                {QStringLiteral("content"), config.cleanupPrompt}},
                    QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), text}}}},
        {QStringLiteral("temperature"), 0},
        {QStringLiteral("stream"), false},
    };
    if (!config.cleanupModel.trimmed().isEmpty())
        body.insert(QStringLiteral("model"), config.cleanupModel.trimmed());

    QNetworkRequest request(*url);
    request.setRawHeader("Content-Type", "application/json");
    const QString key = config.cleanupKey();
    if (!key.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    HttpExchange::post(
        network(isOnThisComputer(*url)), request, QJsonDocument(body).toJson(QJsonDocument::Compact),
        HttpLimits{budget, budget, kMaxAnswerBytes}, clock, [text, done = std::move(done)](const HttpAnswer& answer) {
            Result result{Outcome::failed, text, {}};
            if (answer.cut == HttpAnswer::Cut::deadline || answer.cut == HttpAnswer::Cut::stall) {
                result.outcome = Outcome::tooSlow;
                result.reason = QStringLiteral("cut at the deadline");
            } else if (answer.cut == HttpAnswer::Cut::tooLarge) {
                result.reason = QStringLiteral("answer too large");
            } else if (answer.transportError) {
                result.reason = QStringLiteral("no answer");
            } else if (answer.isRedirect()) {
                result.reason = QStringLiteral("redirected (HTTP %1), not followed").arg(answer.status);
            } else if (!answer.isSuccess() || !hasContent(answer.body)) {
                result.reason = QStringLiteral("HTTP %1 without a chat answer").arg(answer.status);
            } else if (const std::optional<QString> cleaned = acceptedAnswer(text, contentOf(answer.body))) {
                result.outcome = Outcome::cleaned;
                result.text = *cleaned;
            } else {
                result.outcome = Outcome::rejected;
                result.reason = QStringLiteral("answer rejected (empty, too long or fenced)");
            }
            done(result);
        });
}

}  // namespace sayvane::LanguageModelCleanup
