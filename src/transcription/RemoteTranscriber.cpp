#include "transcription/RemoteTranscriber.h"

#include "audio/WavEncoder.h"
#include "core/ServiceSettings.h"
#include "transcription/HttpAnswer.h"
#include "transcription/MultipartForm.h"
#include "transcription/WhisperEngine.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace sayvane::RemoteTranscriber {

namespace {

std::chrono::milliseconds g_timeout{60'000};

Error err(const QString& message) { return Error::sayvane(20, message); }

// One manager for every request, made on the main thread at first use.
QNetworkAccessManager& network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

// A service may echo what it was sent; the key never reaches a message.
QString withoutKey(QString message, const QString& key)
{
    if (!key.isEmpty())
        message.replace(key, QStringLiteral("…"));
    return message;
}

}  // namespace

void setRequestTimeout(std::chrono::milliseconds timeout) { g_timeout = timeout; }

QString baseURL(const Config& config)
{
    switch (config.provider) {
    case TranscriptionProvider::openai: return ServiceSettings::openAIBaseURL();
    case TranscriptionProvider::groq: return ServiceSettings::groqBaseURL();
    case TranscriptionProvider::custom: return config.customBaseURL;
    case TranscriptionProvider::local: return {};
    }
    return {};
}

std::optional<QUrl> transcriptionsURL(const QString& base)
{
    if (base.isEmpty())
        return std::nullopt;
    QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("audio/transcriptions"));
    return url;
}

void transcribe(std::vector<float> samples, const Config& config, TranscriptionCompletion completion)
{
    const QString title = sayvane::title(config.provider);
    const std::optional<QUrl> url = transcriptionsURL(baseURL(config));
    if (!url) {
        completion(TranscriptionResult::failure(err(QStringLiteral("Set the base URL for the custom provider in Settings."))));
        return;
    }
    const QString key = config.apiKeys.value(rawValue(config.provider));
    if (key.isEmpty()) {
        completion(TranscriptionResult::failure(err(QStringLiteral("Add your ") + title + QStringLiteral(" API key in Settings."))));
        return;
    }

    MultipartForm form;
    form.addField(QStringLiteral("model"), config.effectiveRemoteModel());
    form.addField(QStringLiteral("response_format"), QStringLiteral("json"));
    if (config.language != QLatin1String("auto"))
        form.addField(QStringLiteral("language"), config.language);
    if (!config.customVocabulary.isEmpty())
        form.addField(QStringLiteral("prompt"), config.customVocabulary);
    form.addFile(QStringLiteral("file"), QStringLiteral("audio.wav"), "audio/wav", WavEncoder::wavData(samples));

    QNetworkRequest request(*url);
    request.setTransferTimeout(static_cast<int>(g_timeout.count()));
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    request.setRawHeader("Content-Type", form.contentType());
    QNetworkReply* reply = network().post(request, form.finished());
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, title, key, completion = std::move(completion)] {
        reply->deleteLater();
        const HttpAnswer answer = HttpAnswer::read(reply);
        if (answer.transportError) {
            Error error = *answer.transportError;
            error.message = withoutKey(error.message, key);
            completion(TranscriptionResult::failure(error));
            return;
        }
        if (!answer.hasResponse && answer.body.isNull()) {
            completion(TranscriptionResult::failure(err(QStringLiteral("Empty response from ") + title + QLatin1Char('.'))));
            return;
        }
        const QJsonDocument json = QJsonDocument::fromJson(answer.body);
        if (json.isObject()) {
            const QJsonObject object = json.object();
            const QJsonValue text = object.value(QStringLiteral("text"));
            if (text.isString()) {
                completion(TranscriptionResult::success(WhisperEngine::cleanTranscript(text.toString())));
                return;
            }
            const QJsonValue message = object.value(QStringLiteral("error")).toObject().value(QStringLiteral("message"));
            if (object.value(QStringLiteral("error")).isObject() && message.isString()) {
                completion(TranscriptionResult::failure(err(withoutKey(message.toString(), key))));
                return;
            }
        }
        completion(TranscriptionResult::failure(err(title + QStringLiteral(" request failed (HTTP ")
                                                    + QString::number(answer.status) + QStringLiteral(")."))));
    });
}

}  // namespace sayvane::RemoteTranscriber
