#pragma once

#include "support/http/LocalHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace sayvane::test {

// A stand-in for one OpenAI-compatible transcription server, as its public
// API description has it, on a LocalHttpServer: where it serves, whether it
// wants a key, which models it has and how it answers and fails.
//
//   openai      /v1; key required; {"error": {"message": …}}; models listed
//   groq        /openai/v1; key required; as OpenAI, with "x_groq" in answers
//   speaches    /v1; no key; a model not installed is 404 {"detail": …};
//               /health
//   vllm        /v1; no key; one served model, any other is 404
//               {"object": "error", "message": …}; /health
//   whisperCpp  whisper-server with --inference-path /v1/audio/transcriptions:
//               ignores the model, no model list, {"error": "…"} with 200;
//               "text" answers come as text/html
//   localAI     /v1; no key; answers carry segments; {"error": {"code": …}}
//
// Asked with stream=true, OpenAI (for its gpt-4o models) answers with
// "transcript.text.delta" events and a "transcript.text.done", speaches with
// one event per segment, vLLM with chat-style chunks and "[DONE]"; the others
// ignore the field.
class ServiceStandIn {
public:
    enum class Flavour { openai, groq, speaches, vllm, whisperCpp, localAI };

    ServiceStandIn(Flavour flavour, LocalHttpServer& server);

    // Where the API lives on the server, e.g. "/v1".
    QByteArray apiPath() const;
    // The transcription endpoint's path.
    QByteArray endpointPath() const;

    Flavour flavour;
    QString transcript = QStringLiteral("Hello from the team server.");
    QStringList models;
    QString requiredKey;  // empty: no key is asked for
    // Answers the next transcription request instead of the transcript.
    std::optional<HttpResponse> nextAnswer;
    // A streamed answer goes out one byte every this many milliseconds,
    // followed by `streamTail` (comments that keep the connection busy).
    int streamTrickleMs = 0;
    QByteArray streamTail;

    // The transcription requests received, in order.
    QList<HttpRequest> transcriptionRequests() const;

private:
    HttpResponse transcribe(const HttpRequest& request);
    std::optional<HttpResponse> streamed(const HttpRequest& request, const QString& model) const;
    HttpResponse listModels(const HttpRequest& request) const;
    std::optional<HttpResponse> refusedKey(const HttpRequest& request) const;

    LocalHttpServer& m_server;
};

}  // namespace sayvane::test
