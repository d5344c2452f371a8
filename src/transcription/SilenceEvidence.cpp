#include "transcription/SilenceEvidence.h"

#include "audio/AudioFormat.h"
#include "transcription/InferenceAnswer.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>

namespace sayvane {

bool SilenceEvidence::isQuiet(const AudioClip& clip)
{
    const std::vector<float>& samples = clip.samples();
    if (samples.empty())
        return true;
    const size_t window =
        std::max<size_t>(1, static_cast<size_t>(kWindowSeconds * static_cast<double>(kTargetSampleRate)));
    // Sliding sum of squares: the loudest window of the whole recording.
    const double limit = double(kQuietLevel) * double(kQuietLevel) * double(std::min(window, samples.size()));
    double sum = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
        sum += double(samples[i]) * double(samples[i]);
        if (i >= window)
            sum -= double(samples[i - window]) * double(samples[i - window]);
        if (sum >= limit)
            return false;
    }
    return true;
}

bool SilenceEvidence::engineDoubts(const QJsonObject& answer)
{
    const QJsonValue segments = answer.value(QStringLiteral("segments"));
    if (!segments.isArray())
        return false;
    for (const QJsonValue& value : segments.toArray()) {
        const QJsonObject segment = value.toObject();
        if (InferenceAnswer::isSilence(segment))
            return true;
        const QJsonValue noSpeech = segment.value(QStringLiteral("no_speech_prob"));
        if (noSpeech.isDouble() && noSpeech.toDouble() > InferenceAnswer::kNoSpeechThreshold)
            return true;
        const QJsonValue logProb = segment.value(QStringLiteral("avg_logprob"));
        if (logProb.isDouble() && logProb.toDouble() <= InferenceAnswer::kLogProbThreshold)
            return true;
    }
    return false;
}

}  // namespace sayvane
