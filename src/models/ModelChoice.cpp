#include "models/ModelChoice.h"

namespace sayvane {

namespace {

const WhisperModel& byName(const char* fileName)
{
    const WhisperModel* model = WhisperModel::find(QString::fromLatin1(fileName));
    return model ? *model : WhisperModel::firstLaunchModel();
}

}  // namespace

const WhisperModel& ModelChoice::firstModel(bool gpuEngine, int physicalCores, const QString& language)
{
    if (gpuEngine)
        return byName("ggml-large-v3-turbo-q5_0.bin");
    const bool english = language == QLatin1String("en");
    if (physicalCores >= kCoresForSmall)
        return byName(english ? "ggml-small.en.bin" : "ggml-small.bin");
    // Small is the catalogue's smallest model for other languages (and for
    // automatic detection).
    return byName(english ? "ggml-base.en.bin" : "ggml-small.bin");
}

}  // namespace sayvane
