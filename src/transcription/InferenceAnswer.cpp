#include "transcription/InferenceAnswer.h"

#include "transcription/TranscriptSegments.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace sayvane {

std::optional<QString> InferenceAnswer::error(const QJsonObject& answer)
{
    if (!answer.contains(QStringLiteral("error")))
        return std::nullopt;
    const QJsonValue error = answer.value(QStringLiteral("error"));
    if (error.isString())
        return error.toString();
    const QJsonValue message = error.toObject().value(QStringLiteral("message"));
    return message.isString() ? message.toString() : QString();
}

bool InferenceAnswer::isSilence(const QJsonObject& segment)
{
    // The engine's markers for what is not speech: "[BLANK_AUDIO]", "[MUSIC]".
    static const QRegularExpression markersOnly(QStringLiteral("^(\\s*\\[[^\\[\\]]*\\])*\\s*$"));
    if (markersOnly.match(segment.value(QStringLiteral("text")).toString()).hasMatch())
        return true;
    const QJsonValue noSpeech = segment.value(QStringLiteral("no_speech_prob"));
    if (!noSpeech.isDouble() || noSpeech.toDouble() <= kNoSpeechThreshold)
        return false;
    // Confidently decoded text stays, however quiet the window looked.
    const QJsonValue logProb = segment.value(QStringLiteral("avg_logprob"));
    return !(logProb.isDouble() && logProb.toDouble() > kLogProbThreshold);
}

std::optional<QString> InferenceAnswer::transcript(const QJsonObject& answer)
{
    const QJsonValue segments = answer.value(QStringLiteral("segments"));
    if (segments.isArray()) {
        QStringList kept;
        for (const QJsonValue& value : segments.toArray()) {
            const QJsonObject segment = value.toObject();
            const QJsonValue text = segment.value(QStringLiteral("text"));
            if (text.isString() && !isSilence(segment))
                kept.append(text.toString());
        }
        return TranscriptSegments::join(kept);
    }
    const QJsonValue text = answer.value(QStringLiteral("text"));
    if (!text.isString())
        return std::nullopt;
    return TranscriptSegments::joinLines(text.toString());
}

}  // namespace sayvane
