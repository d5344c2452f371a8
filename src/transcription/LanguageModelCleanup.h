#pragma once

#include "config/Config.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace sayvane {

class Clock;

// One pass of a transcript through an OpenAI-compatible chat service
// ("…/v1/chat/completions": a llama.cpp server, Ollama, or a service on the
// internet) that fixes its punctuation, capitals and slips. The pass never
// costs the text: whatever goes wrong, the text as it came is handed back.
// Stateless; main thread.
namespace LanguageModelCleanup {

enum class Outcome {
    cleaned,       // the service's answer is used
    tooSlow,       // cut at the deadline
    failed,        // no usable answer (transport, HTTP status, redirect, shape)
    rejected,      // an answer that is not a clean-up of the text
    notConfirmed,  // a service off this computer the user has not agreed to
};

struct Result {
    Outcome outcome = Outcome::failed;
    QString text;    // the cleaned text, or the text as it came
    QString reason;  // for the log: never the text or the key
};

// The two presets for a chat service on this computer.
QString llamaCppURL();
QString ollamaURL();

// The base URL with "chat/completions" appended to its path; nothing for a
// URL that is empty, relative or not http(s).
std::optional<QUrl> completionsURL(const QString& base);
// Whether the URL names this computer by a loopback address (or
// "localhost").
bool isOnThisComputer(const QUrl& url);
// "https://host:port", what the user confirms: empty for no URL.
QString serviceOf(const QString& base);
// Text may be sent: the service is on this computer, or it is the one the
// user confirmed.
bool maySend(const Config& config);

// The answer's content made ready to use: reasoning blocks
// (<think>…</think>) removed and white space trimmed. Nothing when what is
// left is empty, more than twice as long as `input`, or wrapped in a code
// fence.
std::optional<QString> acceptedAnswer(const QString& input, const QString& content);

// Sends `text` with the configured instructions, model and key and calls
// `done` exactly once on the main thread, at the latest when `budget` has
// passed (timed by `clock`). Where text may not be sent, `done` is called
// before this returns and nothing is sent. Redirects are not followed.
void run(const QString& text, const Config& config, std::chrono::milliseconds budget, Clock& clock,
         std::function<void(const Result&)> done);

}  // namespace LanguageModelCleanup

}  // namespace sayvane
