#include "transcription/RemoteTranscriber.h"

#include "audio/AudioFormat.h"
#include "audio/FlacEncoder.h"
#include "audio/WavEncoder.h"
#include "core/Clock.h"
#include "core/ServiceSettings.h"
#include "transcription/HttpAnswer.h"
#include "transcription/MultipartForm.h"
#include "transcription/RemoteEndpoint.h"
#include "transcription/RemoteService.h"
#include "transcription/SilenceEvidence.h"
#include "transcription/TranscriptSegments.h"
#include "transcription/TranscriptStream.h"
#include "transcription/WhisperEngine.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <utility>

namespace sayvane::RemoteTranscriber {

namespace {

constexpr qint64 kMaxAnswerBytes = HttpLimits::kMaxTranscriptBytes;
// OpenAI takes uploads of up to 25 MB, and so does Groq on its free tier.
constexpr qint64 kBuiltInUploadLimit = qint64(25) << 20;
// Enough for a model list, which only says why a model was not found.
constexpr std::chrono::milliseconds kModelListDeadline{10'000};
// The model names quoted in a message.
constexpr qsizetype kMaxNamedModels = 12;

Error err(const QString& message) { return Error::sayvane(20, message); }

TranscriptionResult fail(const QString& message) { return TranscriptionResult::failure(err(message)); }

QString megabytes(qint64 bytes) { return QString::number(static_cast<double>(bytes) / (1 << 20), 'f', 1); }

// The transcript of a successful answer, in the forms services send: JSON
// with "text" (a verbose answer's segments are joined instead), or the bare
// text as text/plain or text/html, one segment per line. Nothing when the
// answer is none of these (an error object sent with 200, an HTML page).
std::optional<QString> transcriptOf(const HttpAnswer& answer)
{
    if (TranscriptStream::isEventStream(answer.contentType, answer.body)) {
        const TranscriptStream::Reading reading = TranscriptStream::read(answer.body, true);
        if (reading.error || reading.events == 0)
            return std::nullopt;
        return reading.text;
    }
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(answer.body, &parseError);
    if (parseError.error == QJsonParseError::NoError) {
        const QJsonObject object = json.object();
        QStringList segments;
        for (const QJsonValue& segment : object.value(QStringLiteral("segments")).toArray()) {
            const QJsonValue text = segment.toObject().value(QStringLiteral("text"));
            if (text.isString())
                segments.append(text.toString());
        }
        if (!segments.isEmpty())
            return TranscriptSegments::join(segments);
        const QJsonValue text = object.value(QStringLiteral("text"));
        if (text.isString())
            return text.toString();
        return std::nullopt;
    }
    const QByteArray type = answer.contentType.toLower();
    if (answer.body.trimmed().isEmpty() || !(type.startsWith("text/plain") || type.startsWith("text/html")))
        return std::nullopt;
    const QString text = QString::fromUtf8(answer.body);
    const QString start = text.trimmed().left(64).toLower();
    if (start.startsWith(QLatin1String("<!doctype")) || start.startsWith(QLatin1String("<html"))
        || start.startsWith(QLatin1Char('{')))
        return std::nullopt;
    return TranscriptSegments::joinLines(text);
}

struct Request {
    QString title;
    QString key;
    QString model;
    QUrl url;
    qint64 uploadBytes = 0;
    std::chrono::milliseconds deadline;
    std::chrono::milliseconds stall;
    bool quiet = false;  // SilenceEvidence::isQuiet of the recording
};

// A verbose answer's own no-speech figures, where the service sends them.
bool engineDoubts(const HttpAnswer& answer)
{
    const QJsonDocument json = QJsonDocument::fromJson(answer.body);
    return json.isObject() && SilenceEvidence::engineDoubts(json.object());
}

TranscriptionResult readAnswer(const HttpAnswer& answer, const Request& r)
{
    const auto outage = [](const QString& message) { return TranscriptionResult::outage(err(message)); };
    switch (answer.cut) {
    case HttpAnswer::Cut::none:
        break;
    case HttpAnswer::Cut::deadline:
        return outage(
            QCoreApplication::translate("RemoteTranscriber", "The transcription by %1 took longer than %2 seconds.")
                .arg(r.title)
                .arg(HttpLimits::wholeSeconds(r.deadline)));
    case HttpAnswer::Cut::stall:
        return outage(QCoreApplication::translate("RemoteTranscriber", "The connection to %1 stalled for %2 seconds.")
                          .arg(r.title)
                          .arg(HttpLimits::wholeSeconds(r.stall)));
    case HttpAnswer::Cut::tooLarge:
        return fail(QCoreApplication::translate("RemoteTranscriber", "%1 sent an answer larger than %2 MB.")
                        .arg(r.title)
                        .arg(kMaxAnswerBytes >> 20));
    }
    if (answer.transportError) {
        Error error = *answer.transportError;
        error.message = RemoteService::withoutKey(error.message, r.key);
        return TranscriptionResult::outage(error);
    }
    // Neither the recording nor the key is sent anywhere but the configured address.
    if (answer.isRedirect())
        return fail(QCoreApplication::translate("RemoteTranscriber",
                                                "%1 redirected the request to %2; the recording was not sent there.")
                        .arg(r.title, answer.redirectTarget.toDisplayString(QUrl::RemoveUserInfo)));
    if (!answer.hasResponse && answer.body.isNull())
        return fail(QCoreApplication::translate("RemoteTranscriber", "Empty response from %1.").arg(r.title));
    // The status comes first: an error answer is a failure whatever its body holds.
    if (answer.isSuccess()) {
        if (const std::optional<QString> text = transcriptOf(answer))
            return TranscriptionResult::success(WhisperEngine::cleanTranscript(*text, r.quiet || engineDoubts(answer)));
    }
    if (answer.status == 413)
        return fail(QCoreApplication::translate("RemoteTranscriber", "The recording (%1 MB) is larger than %2 accepts.")
                        .arg(megabytes(r.uploadBytes), r.title));
    if (TranscriptStream::isEventStream(answer.contentType, answer.body)) {
        if (const std::optional<QString> error = TranscriptStream::read(answer.body, true).error)
            return fail(RemoteService::withoutKey(*error, r.key));
    }
    // A bare "Not Found" from a server is about the address, which is said better.
    const bool notFound = answer.status == 404 && !QJsonDocument::fromJson(answer.body).isObject();
    const QString message = answer.serviceMessage();
    // A server error may be this server's alone; anything else another would answer alike.
    const bool serverError = answer.status >= 500;
    const auto failure = [&](const QString& m) { return serverError ? outage(m) : fail(m); };
    if (!message.isEmpty() && !notFound)
        return failure(RemoteService::withoutKey(message, r.key));
    if (notFound)
        return fail(QCoreApplication::translate("RemoteTranscriber",
                                                "%1 has nothing at %2 (HTTP 404). Check the base URL in Settings.")
                        .arg(r.title, r.url.toDisplayString(QUrl::RemoveUserInfo)));
    return failure(QCoreApplication::translate("RemoteTranscriber", "%1 request failed (HTTP %2).")
                       .arg(r.title)
                       .arg(answer.status));
}

// A 404 from a server that has a model list is most often a model it does
// not have (speaches answers so for a model it has not installed): the
// message names the ones it has.
TranscriptionResult readNotFound(const HttpAnswer& answer, const Request& r, const std::optional<QStringList>& ids)
{
    if (!ids || ids->isEmpty() || ids->contains(r.model))
        return readAnswer(answer, r);
    QStringList named = ids->mid(0, kMaxNamedModels);
    if (ids->size() > kMaxNamedModels)
        named.append(QStringLiteral("…"));
    return fail(
        QCoreApplication::translate("RemoteTranscriber", "The server does not have model %1 — choose one of %2.")
            .arg(r.model, named.join(QStringLiteral(", "))));
}

}  // namespace

std::chrono::milliseconds deadlineFor(size_t sampleCount, const Limits& limits)
{
    const qint64 audioMs = static_cast<qint64>(sampleCount) * 1000 / static_cast<qint64>(kTargetSampleRate);
    const auto perAudio = static_cast<qint64>(static_cast<double>(audioMs) * limits.deadlinePerAudioSecond);
    return limits.deadlineBase + std::chrono::milliseconds(perAudio);
}

QString baseURL(const Config& config)
{
    switch (config.provider) {
    case TranscriptionProvider::openai:
        return ServiceSettings::openAIBaseURL();
    case TranscriptionProvider::groq:
        return ServiceSettings::groqBaseURL();
    case TranscriptionProvider::custom:
        return config.customBaseURL;
    case TranscriptionProvider::local:
        return {};
    }
    return {};
}

std::optional<QUrl> transcriptionsURL(const QString& base) { return RemoteEndpoint::transcriptionsURL(base); }

std::optional<qint64> uploadLimit(TranscriptionProvider provider)
{
    switch (provider) {
    case TranscriptionProvider::openai:
    case TranscriptionProvider::groq:
        return kBuiltInUploadLimit;
    case TranscriptionProvider::custom:
    case TranscriptionProvider::local:
        break;
    }
    return std::nullopt;
}

bool streamsAnswers(const Config& config)
{
    switch (config.provider) {
    // OpenAI streams with its gpt-4o transcription models and refuses to for whisper-1.
    case TranscriptionProvider::openai:
        return config.effectiveRemoteModel().startsWith(QLatin1String("gpt-4o"));
    // Servers that do not stream ignore the field and answer as usual.
    case TranscriptionProvider::custom:
        return true;
    case TranscriptionProvider::groq:
    case TranscriptionProvider::local:
        break;
    }
    return false;
}

void transcribe(const AudioClip& clip, const Config& config, TranscriptionCompletion completion, const Context& context)
{
    transcribe(clip, config, TranscriptionRequest::of(config), std::move(completion), context);
}

void transcribe(const AudioClip& clip, const Config& config, const TranscriptionRequest& request,
                TranscriptionCompletion completion, const Context& context)
{
    const QString title = sayvane::title(config.provider);
    const QString base = baseURL(config);
    const std::optional<QUrl> url = transcriptionsURL(base);
    // A service that cannot be asked at all leaves the recording to a second one.
    const auto unusable = [](const QString& message) { return TranscriptionResult::outage(err(message)); };
    if (!url) {
        completion(unusable(
            QCoreApplication::translate("RemoteTranscriber", "Set the base URL for the custom provider in Settings.")));
        return;
    }
    const QString key = config.apiKey();
    if (key.isEmpty()) {
        completion(
            unusable(QCoreApplication::translate("RemoteTranscriber", "Add your %1 API key in Settings.").arg(title)));
        return;
    }
    // A recording too large as WAV goes as FLAC, which keeps every sample in
    // about half the bytes; one too large even so is not sent.
    QByteArray audio = clip.wav();
    QString fileName = QStringLiteral("audio.wav");
    QByteArray fileType = "audio/wav";
    const std::optional<qint64> limit = uploadLimit(config.provider);
    if (limit && audio.size() > *limit) {
        const QByteArray flac = FlacEncoder::flacData(clip.samples());
        if (flac.isEmpty() || flac.size() > *limit) {
            completion(fail(
                QCoreApplication::translate(
                    "RemoteTranscriber", "The recording (%1 MB) is larger than the %2 MB %3 accepts; it was not sent.")
                    .arg(megabytes(flac.isEmpty() ? audio.size() : flac.size()))
                    .arg(*limit >> 20)
                    .arg(title)));
            return;
        }
        audio = flac;
        fileName = QStringLiteral("audio.flac");
        fileType = "audio/flac";
    }

    Request r{title,
              key,
              config.effectiveRemoteModel(),
              *url,
              0,
              deadlineFor(clip.sampleCount(), context.limits),
              context.limits.stall};
    MultipartForm form;
    form.addField(QStringLiteral("model"), r.model);
    form.addField(QStringLiteral("response_format"), QStringLiteral("json"));
    // Without a language the OpenAI API detects it, but whisper.cpp's server
    // takes English: it is told "auto" in words.
    const bool inference = RemoteEndpoint::isInferenceEndpoint(base);
    if (request.language != QLatin1String("auto") || inference)
        form.addField(QStringLiteral("language"), request.language);
    if (!request.prompt.isEmpty())
        form.addField(QStringLiteral("prompt"), request.prompt);
    const bool streams = streamsAnswers(config);
    if (streams)
        form.addField(QStringLiteral("stream"), QStringLiteral("true"));
    form.addFile(QStringLiteral("file"), fileName, fileType, audio);
    const QByteArray body = form.finished();
    r.uploadBytes = audio.size();
    r.quiet = SilenceEvidence::isQuiet(clip);

    QNetworkRequest post = RemoteService::keyedRequest(*url, key);
    post.setRawHeader("Content-Type", form.contentType());
    Clock& clock = *context.clock;
    // Set once the outcome is out: a stream is delivered at its final event,
    // before its connection ends.
    auto delivered = std::make_shared<bool>(false);
    const std::shared_ptr<RequestAbort> abort = request.abort;
    QNetworkReply* reply =
        HttpExchange::post(RemoteService::network(), post, body, HttpLimits{r.deadline, r.stall, kMaxAnswerBytes},
                           clock, [r, inference, base, &clock, delivered, abort, completion](const HttpAnswer& answer) {
                               // The abort no longer reaches the request once it has answered.
                               if (abort)
                                   abort->setHandler({});
                               if (std::exchange(*delivered, true))
                                   return;
                               const bool plainNotFound = answer.status == 404 && answer.cut == HttpAnswer::Cut::none
                                   && !answer.transportError && !inference;
                               const std::optional<QUrl> models = RemoteEndpoint::modelsURL(base);
                               if (!plainNotFound || !models) {
                                   completion(readAnswer(answer, r));
                                   return;
                               }
                               RemoteService::fetchModels(
                                   *models, r.key, kModelListDeadline, clock,
                                   [r, answer, completion](const HttpAnswer&, const std::optional<QStringList>& ids) {
                                       completion(readNotFound(answer, r, ids));
                                   });
                           });
    if (abort) {
        // A request no longer wanted ends its connection; it answers with
        // the cancellation, which the caller ignores.
        QPointer<QNetworkReply> guard(reply);
        abort->setHandler([guard] {
            if (guard)
                guard->abort();
        });
    }
    if (!streams)
        return;
    auto shown = std::make_shared<QString>();
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, r, delivered, shown, completion] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QByteArray seen = reply->peek(reply->bytesAvailable());
        if (*delivered || !status.isValid() || status.toInt() / 100 != 2
            || !TranscriptStream::isEventStream(reply->rawHeader("Content-Type"), seen))
            return;
        const TranscriptStream::Reading reading = TranscriptStream::read(seen, false);
        if (reading.done && !reading.error) {
            *delivered = true;
            completion(TranscriptionResult::success(WhisperEngine::cleanTranscript(reading.text, r.quiet)));
            reply->abort();
            return;
        }
        if (!reading.done && !reading.text.isEmpty() && reading.text != *shown) {
            *shown = reading.text;
            completion(TranscriptionResult::partial(reading.text));
        }
    });
}

}  // namespace sayvane::RemoteTranscriber
