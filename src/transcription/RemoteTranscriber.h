#pragma once

#include "audio/AudioClip.h"
#include "config/Config.h"
#include "core/Clock.h"
#include "transcription/TranscriptionRequest.h"
#include "transcription/TranscriptionResult.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <vector>

namespace sayvane {

// Sends one recording to an OpenAI-compatible "audio/transcriptions" endpoint
// (OpenAI, Groq or a custom base URL) and returns the cleaned transcript.
// Stateless; called on the main thread.
namespace RemoteTranscriber {

// The provider's base URL: the built-in one for openai and groq (see
// ServiceSettings), customBaseURL for custom, empty for local.
QString baseURL(const Config& config);
// The endpoint a recording is posted to (see RemoteEndpoint), or nothing
// when the base is empty or not an absolute URL.
std::optional<QUrl> transcriptionsURL(const QString& base);
// Whether a request asks for the answer as a stream ("stream" = "true"):
// custom servers (one that does not stream ignores the field), and OpenAI
// with its gpt-4o transcription models.
bool streamsAnswers(const Config& config);
// The largest upload the provider accepts, where it is known.
std::optional<qint64> uploadLimit(TranscriptionProvider provider);

// What a request may take: it fails when nothing moves for `stall`, and in
// any case after `deadlineBase` plus `deadlinePerAudioSecond` for every second
// of audio.
struct Limits {
    std::chrono::milliseconds stall{60'000};
    std::chrono::milliseconds deadlineBase{120'000};
    double deadlinePerAudioSecond = 1.0;
};
// The overall deadline of a request for this many samples.
std::chrono::milliseconds deadlineFor(size_t sampleCount, const Limits& limits = {});

// What a request runs on: its limits and the clock its deadline is timed by.
struct Context {
    Limits limits;
    Clock* clock = &Clock::system();
};

// `completion` runs exactly once on the main thread with the outcome; an
// answer that streams calls it before that with partial results, the text so
// far. A missing base URL or API key fails (code 20) before this returns, and
// nothing is sent. The request's language and prompt are the ones sent;
// the service, its key and its model are `config`'s.
void transcribe(const AudioClip& clip, const Config& config, const TranscriptionRequest& request,
                TranscriptionCompletion completion, const Context& context = {});
// The same, asking for the language and custom words of `config`.
void transcribe(const AudioClip& clip, const Config& config, TranscriptionCompletion completion,
                const Context& context = {});

}  // namespace RemoteTranscriber

}  // namespace sayvane
