#include "transcription/FallbackTranscriber.h"

#include <QCoreApplication>

namespace sayvane::FallbackTranscriber {

std::optional<Config> fallbackConfig(const Config& config)
{
    const std::optional<TranscriptionProvider> second = config.effectiveFallback();
    if (!second)
        return std::nullopt;
    Config c = config;
    c.provider = *second;
    c.fallbackProvider.reset();
    if (config.provider != TranscriptionProvider::local)
        c.apiModelOverride.clear();
    return c;
}

bool triesElsewhere(TranscriptionProvider provider, const EngineControl::Result& result)
{
    if (!result.error)
        return false;
    // Every failure of the on-device engine is the engine's: not running,
    // not loaded in time, crashed.
    return provider == TranscriptionProvider::local || result.outage;
}

void transcribe(const Config& config, const Attempt& attempt, EngineControl::Completion completion)
{
    const std::optional<Config> second = fallbackConfig(config);
    if (!second) {
        attempt(config, std::move(completion));
        return;
    }
    const TranscriptionProvider first = config.provider;
    attempt(
        config,
        [first, second = *second, attempt, completion = std::move(completion)](const EngineControl::Result& result) {
            if (result.partial || !triesElsewhere(first, result)) {
                completion(result);
                return;
            }
            const Error firstError = *result.error;
            attempt(second, [second, firstError, completion](const EngineControl::Result& other) {
                EngineControl::Result answer = other;
                if (other.partial) {
                    answer.answeredBy = title(second.provider);
                } else if (!other.error) {
                    answer.answeredBy = title(second.provider);
                } else {
                    Error both = firstError;
                    both.message += QLatin1Char(' ')
                        + QCoreApplication::translate("FallbackTranscriber", "%1 could not take over: %2")
                              .arg(title(second.provider), other.error->message);
                    answer.error = both;
                }
                completion(answer);
            });
        });
}

}  // namespace sayvane::FallbackTranscriber
