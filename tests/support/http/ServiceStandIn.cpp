#include "support/http/ServiceStandIn.h"

#include "support/http/Multipart.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sayvane::test {

namespace {

QByteArray compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

QByteArray field(const HttpRequest& request, const QByteArray& name)
{
    const auto parts = parseMultipart(request.body, boundaryOf(request.header("content-type")));
    if (!parts)
        return {};
    for (const MultipartPart& part : *parts) {
        if (part.name == name)
            return part.data;
    }
    return {};
}

}  // namespace

ServiceStandIn::ServiceStandIn(Flavour f, LocalHttpServer& server) : flavour(f), m_server(server)
{
    switch (flavour) {
    case Flavour::openai:
        models = {"whisper-1", "gpt-4o-transcribe"};
        requiredKey = "sk-team";
        break;
    case Flavour::groq:
        models = {"whisper-large-v3-turbo", "whisper-large-v3"};
        requiredKey = "gsk_team";
        break;
    case Flavour::speaches:
        models = {"Systran/faster-whisper-small"};
        break;
    case Flavour::vllm:
        models = {"openai/whisper-large-v3"};
        break;
    case Flavour::whisperCpp:
        break;
    case Flavour::localAI:
        models = {"whisper-1"};
        break;
    }
    m_server.route("POST", endpointPath(), [this](const HttpRequest& r) { return transcribe(r); });
    if (flavour != Flavour::whisperCpp)
        m_server.route("GET", apiPath() + "/models", [this](const HttpRequest& r) { return listModels(r); });
    if (flavour == Flavour::speaches || flavour == Flavour::vllm)
        m_server.route("GET", "/health", HttpResponse::text(200, "OK"));
}

QByteArray ServiceStandIn::apiPath() const { return flavour == Flavour::groq ? "/openai/v1" : "/v1"; }

QByteArray ServiceStandIn::endpointPath() const { return apiPath() + "/audio/transcriptions"; }

QList<HttpRequest> ServiceStandIn::transcriptionRequests() const
{
    QList<HttpRequest> list;
    for (const HttpRequest& r : m_server.requests()) {
        if (r.method == "POST" && r.path == endpointPath())
            list.append(r);
    }
    return list;
}

std::optional<HttpResponse> ServiceStandIn::refusedKey(const HttpRequest& request) const
{
    if (requiredKey.isEmpty() || request.header("authorization") == "Bearer " + requiredKey.toUtf8())
        return std::nullopt;
    return HttpResponse::json(compact({{"error",
                                        QJsonObject{{"message", "Incorrect API key provided."},
                                                    {"type", "invalid_request_error"},
                                                    {"code", "invalid_api_key"}}}}),
                              401);
}

std::optional<HttpResponse> ServiceStandIn::streamed(const HttpRequest& request, const QString& model) const
{
    if (field(request, "stream") != "true")
        return std::nullopt;
    const QStringList words = transcript.split(' ');
    QByteArray body;
    const auto event = [&](const QJsonObject& data) { body += "data: " + compact(data) + "\n\n"; };
    switch (flavour) {
    case Flavour::openai:
        if (!model.startsWith("gpt-4o"))
            return HttpResponse::json(
                compact({{"error", QJsonObject{{"message", "Streaming is not supported for this model."}}}}), 400);
        for (qsizetype i = 0; i < words.size(); ++i)
            event({{"type", "transcript.text.delta"}, {"delta", (i ? " " : "") + words[i]}});
        event({{"type", "transcript.text.done"}, {"text", transcript}});
        break;
    case Flavour::speaches:
        for (qsizetype i = 0; i < words.size(); i += 2)
            event({{"text", " " + words.mid(i, 2).join(' ')}});
        break;
    case Flavour::vllm:
        for (qsizetype i = 0; i < words.size(); ++i) {
            event({{"object", "transcription.chunk"},
                   {"choices",
                    QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", " " + words[i]}}},
                                           {"finish_reason", QJsonValue()}}}}});
        }
        event(
            {{"object", "transcription.chunk"},
             {"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", ""}}}, {"finish_reason", "stop"}}}}});
        body += "data: [DONE]\n\n";
        break;
    case Flavour::groq:
    case Flavour::whisperCpp:
    case Flavour::localAI:
        return std::nullopt;
    }
    HttpResponse response = HttpResponse::text(200, body + streamTail, "text/event-stream");
    response.trickleIntervalMs = streamTrickleMs;
    response.noContentLength = true;
    return response;
}

HttpResponse ServiceStandIn::listModels(const HttpRequest& request) const
{
    if (auto refused = refusedKey(request))
        return *refused;
    QJsonArray data;
    for (const QString& id : models)
        data.append(QJsonObject{{"id", id}, {"object", "model"}, {"owned_by", "team"}});
    return HttpResponse::json(compact({{"object", "list"}, {"data", data}}));
}

HttpResponse ServiceStandIn::transcribe(const HttpRequest& request)
{
    if (auto refused = refusedKey(request))
        return *refused;
    if (nextAnswer) {
        HttpResponse answer = *nextAnswer;
        nextAnswer.reset();
        return answer;
    }
    const QString model = QString::fromUtf8(field(request, "model"));
    if (flavour != Flavour::whisperCpp && !models.contains(model)) {
        switch (flavour) {
        case Flavour::speaches:
            return HttpResponse::json(
                compact({{"detail",
                          QString("Model '%1' is not installed locally. You can download the model using "
                                  "`POST /v1/models`")
                              .arg(model)}}),
                404);
        case Flavour::vllm:
            return HttpResponse::json(compact({{"object", "error"},
                                               {"message", QString("The model `%1` does not exist.").arg(model)},
                                               {"type", "NotFoundError"},
                                               {"code", 404}}),
                                      404);
        default:
            return HttpResponse::json(
                compact({{"error", QJsonObject{{"message", QString("The model `%1` does not exist.").arg(model)}}}}),
                404);
        }
    }
    if (auto stream = streamed(request, model))
        return *stream;
    const QByteArray format = field(request, "response_format");
    if (format == "text")
        return HttpResponse::text(200, transcript.toUtf8() + '\n',
                                  flavour == Flavour::whisperCpp ? "text/html; charset=utf-8" : "text/plain");
    if (flavour == Flavour::localAI || format == "verbose_json") {
        QJsonArray segments;
        const QStringList words = transcript.split(' ');
        const qsizetype half = words.size() / 2;
        segments.append(QJsonObject{{"id", 0}, {"text", " " + words.mid(0, half).join(' ')}});
        segments.append(QJsonObject{{"id", 1}, {"text", "  " + words.mid(half).join(' ') + " "}});
        return HttpResponse::json(compact({{"text", " " + transcript}, {"segments", segments}}));
    }
    QJsonObject answer{{"text", transcript}};
    if (flavour == Flavour::groq)
        answer.insert("x_groq", QJsonObject{{"id", "req_01"}});
    return HttpResponse::json(compact(answer));
}

}  // namespace sayvane::test
