#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace sayvane {

// Reads whisper-server's JSON answer to an inference request: a "json" one
// ({"text": one segment per line}) or a "verbose_json" one, whose segments
// say how likely each is to be no speech at all.
class InferenceAnswer final {
public:
    // whisper's own rule for a window without speech: the no-speech
    // probability is above this ...
    static constexpr double kNoSpeechThreshold = 0.6;
    // ... and the decoded tokens' average log probability is not above this.
    static constexpr double kLogProbThreshold = -1.0;

    // The message of an answer that reports an error ({"error": "…"} or
    // {"error": {"message": "…"}}), whatever the answer's status; an empty
    // message for an error member without text. Nothing for other answers.
    static std::optional<QString> error(const QJsonObject& answer);

    // The transcript, not yet cleaned: the kept segments joined with single
    // spaces, or, for an answer without segments, its text's lines joined.
    // Nothing when the answer holds neither segments nor a text string.
    static std::optional<QString> transcript(const QJsonObject& answer);

    // Whether a verbose segment is silence by whisper's rule, or holds only
    // markers such as "[BLANK_AUDIO]".
    static bool isSilence(const QJsonObject& segment);
};

}  // namespace sayvane
