#include "transcription/RemoteTranscriber.h"

#include "audio/AudioFormat.h"
#include "core/Clock.h"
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

constexpr qint64 kMaxAnswerBytes = HttpLimits::kMaxTranscriptBytes;

Limits g_limits;
Clock* g_clock = nullptr;

Error err(const QString& message) { return Error::sayvane(20, message); }

// One manager for every request, made on the main thread at first use.
QNetworkAccessManager& network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

// A service may echo what it was sent, in its own letter case; the key
// never reaches a message.
QString withoutKey(QString message, const QString& key)
{
    if (!key.isEmpty())
        message.replace(key, QStringLiteral("…"), Qt::CaseInsensitive);
    return message;
}

}  // namespace

void setLimits(const Limits& limits) { g_limits = limits; }
void setClock(Clock* clock) { g_clock = clock; }

std::chrono::milliseconds deadlineFor(size_t sampleCount)
{
    const qint64 audioMs = static_cast<qint64>(sampleCount) * 1000 / static_cast<qint64>(kTargetSampleRate);
    const auto perAudio = static_cast<qint64>(static_cast<double>(audioMs) * g_limits.deadlinePerAudioSecond);
    return g_limits.deadlineBase + std::chrono::milliseconds(perAudio);
}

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

namespace {

TranscriptionResult readAnswer(const HttpAnswer& answer, const QString& title, const QString& key,
                               std::chrono::milliseconds deadline, std::chrono::milliseconds stall)
{
    auto fail = [](const QString& message) { return TranscriptionResult::failure(err(message)); };
    switch (answer.cut) {
    case HttpAnswer::Cut::none:
        break;
    case HttpAnswer::Cut::deadline:
        return fail(QCoreApplication::translate("RemoteTranscriber",
                                                "The transcription by %1 took longer than %2 seconds.")
                        .arg(title)
                        .arg(HttpLimits::wholeSeconds(deadline)));
    case HttpAnswer::Cut::stall:
        return fail(QCoreApplication::translate("RemoteTranscriber", "The connection to %1 stalled for %2 seconds.")
                        .arg(title)
                        .arg(HttpLimits::wholeSeconds(stall)));
    case HttpAnswer::Cut::tooLarge:
        return fail(QCoreApplication::translate("RemoteTranscriber", "%1 sent an answer larger than %2 MB.")
                        .arg(title)
                        .arg(kMaxAnswerBytes >> 20));
    }
    if (answer.transportError) {
        Error error = *answer.transportError;
        error.message = withoutKey(error.message, key);
        return TranscriptionResult::failure(error);
    }
    // Neither the recording nor the key is sent anywhere but the configured address.
    if (answer.isRedirect())
        return fail(QCoreApplication::translate("RemoteTranscriber",
                                                "%1 redirected the request to %2; the recording was not sent there.")
                        .arg(title, answer.redirectTarget.toDisplayString(QUrl::RemoveUserInfo)));
    if (!answer.hasResponse && answer.body.isNull())
        return fail(QCoreApplication::translate("RemoteTranscriber", "Empty response from %1.").arg(title));
    const QJsonDocument json = QJsonDocument::fromJson(answer.body);
    const QJsonObject object = json.object();
    // The status comes first: an error answer is a failure whatever its body holds.
    const QJsonValue text = object.value(QStringLiteral("text"));
    if (answer.isSuccess() && text.isString())
        return TranscriptionResult::success(WhisperEngine::cleanTranscript(text.toString()));
    const QJsonValue message = object.value(QStringLiteral("error")).toObject().value(QStringLiteral("message"));
    if (message.isString())
        return fail(withoutKey(message.toString(), key));
    return fail(QCoreApplication::translate("RemoteTranscriber", "%1 request failed (HTTP %2).")
                    .arg(title)
                    .arg(answer.status));
}

}  // namespace

void transcribe(const AudioClip& clip, const Config& config, TranscriptionCompletion completion)
{
    const QString title = sayvane::title(config.provider);
    const std::optional<QUrl> url = transcriptionsURL(baseURL(config));
    if (!url) {
        completion(TranscriptionResult::failure(err(QCoreApplication::translate(
            "RemoteTranscriber", "Set the base URL for the custom provider in Settings."))));
        return;
    }
    const QString key = config.apiKey();
    if (key.isEmpty()) {
        completion(TranscriptionResult::failure(
            err(QCoreApplication::translate("RemoteTranscriber", "Add your %1 API key in Settings.").arg(title))));
        return;
    }

    MultipartForm form;
    form.addField(QStringLiteral("model"), config.effectiveRemoteModel());
    form.addField(QStringLiteral("response_format"), QStringLiteral("json"));
    if (config.language != QLatin1String("auto"))
        form.addField(QStringLiteral("language"), config.language);
    if (!config.customVocabulary.isEmpty())
        form.addField(QStringLiteral("prompt"), config.customVocabulary);
    form.addFile(QStringLiteral("file"), QStringLiteral("audio.wav"), "audio/wav", clip.wav());

    QNetworkRequest request(*url);
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    request.setRawHeader("Content-Type", form.contentType());
    const std::chrono::milliseconds deadline = deadlineFor(clip.sampleCount());
    const std::chrono::milliseconds stall = g_limits.stall;
    HttpExchange::post(network(), request, form.finished(), HttpLimits{deadline, stall, kMaxAnswerBytes},
                       g_clock ? *g_clock : Clock::system(),
                       [title, key, deadline, stall, completion = std::move(completion)](const HttpAnswer& answer) {
                           completion(readAnswer(answer, title, key, deadline, stall));
                       });
}

}  // namespace sayvane::RemoteTranscriber
