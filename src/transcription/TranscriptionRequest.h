#pragma once

#include "config/Config.h"
#include "transcription/RequestAbort.h"

#include <QString>

#include <memory>

namespace sayvane {

// What one transcription asks of the engine besides the audio. It is made
// from the settings of its dictation (the profile of the window spoken
// into), so requests in flight at the same time may ask differently; the
// engine and the remote services read these, never the stored settings.
struct TranscriptionRequest {
    // A language code, or "auto" for the engine to find it.
    QString language = QStringLiteral("auto");
    // The text the engine is told came before: the custom words first, then
    // any text already transcribed of the same dictation. Empty: none.
    QString prompt;
    // Lets the caller end the request early; it then answers with an error.
    std::shared_ptr<RequestAbort> abort;

    // A dictation that follows `config`: its language and its custom words.
    static TranscriptionRequest of(const Config& config) { return {config.language, config.customVocabulary, {}}; }

    bool operator==(const TranscriptionRequest& other) const = default;
};

}  // namespace sayvane
