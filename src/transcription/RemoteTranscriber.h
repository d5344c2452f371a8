#pragma once

#include "audio/AudioClip.h"
#include "config/Config.h"
#include "transcription/TranscriptionResult.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <vector>

namespace sayvane {

class Clock;

// Sends one recording to an OpenAI-compatible "audio/transcriptions" endpoint
// (OpenAI, Groq or a custom base URL) and returns the cleaned transcript.
// Stateless; called on the main thread.
namespace RemoteTranscriber {

// `completion` runs exactly once on the main thread. A missing base URL or
// API key fails (code 20) before this returns, and nothing is sent.
void transcribe(const AudioClip& clip, const Config& config, TranscriptionCompletion completion);

// The provider's base URL: the built-in one for openai and groq (see
// ServiceSettings), customBaseURL for custom, empty for local.
QString baseURL(const Config& config);
// The base URL with "audio/transcriptions" appended to its path, or nothing
// when the base is empty or not an absolute URL.
std::optional<QUrl> transcriptionsURL(const QString& base);

// What a request may take: it fails when nothing moves for `stall`, and in
// any case after `deadlineBase` plus `deadlinePerAudioSecond` for every second
// of audio. Tests change them.
struct Limits {
    std::chrono::milliseconds stall{60'000};
    std::chrono::milliseconds deadlineBase{120'000};
    double deadlinePerAudioSecond = 1.0;
};
void setLimits(const Limits& limits);
// The overall deadline of a request for this many samples.
std::chrono::milliseconds deadlineFor(size_t sampleCount);
// The clock the deadline runs on (the system's unless a test sets one; null
// restores it).
void setClock(Clock* clock);

}  // namespace RemoteTranscriber

}  // namespace sayvane
