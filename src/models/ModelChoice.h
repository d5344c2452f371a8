#pragma once

#include "config/Config.h"
#include "models/WhisperModel.h"

#include <QMap>
#include <QString>

#include <optional>

namespace sayvane {

// Which model suits this computer: the first one to fetch, and the one to
// use from the models folder when the configured model is missing. With a
// GPU engine that is Large v3 Turbo (compact); without one, the largest
// catalog model that keeps a 5-second dictation under about a second, known
// from the time a model took at its warm-up once any has been measured, and
// before that from the number of physical cores (a table from the engine
// benchmark). English-only models only when the dictation language is
// English.
class ModelChoice final {
public:
    // Physical cores from which Small is expected to compute 5 s of speech
    // in about a second on the processor. Measured with the engine benchmark
    // (bench/engine, full-size random-weight models, whisper.cpp v1.9.3, one
    // thread per core): Small took 3.7 s with 7 threads on an AMD EPYC
    // virtual machine with AVX-512, about 26 core-seconds, and Base
    // 1.3 s, so below this only Base (English) is quick enough.
    static constexpr int kCoresForSmall = 26;
    // What a 5-second dictation may cost the user's wait.
    static constexpr qint64 kTargetMs = 1000;

    // The facts the choice rests on.
    struct Computer {
        bool gpuEngine = false;
        int physicalCores = 1;
        // Measured milliseconds for 5 s of speech, by model file name.
        QMap<QString, qint64> measuredMs;

        // This computer: the configured (or found) whisper-server's build,
        // the processor's physical cores and the model times kept so far.
        static Computer here(const Config& config);
    };

    static const WhisperModel& firstModel(bool gpuEngine, int physicalCores, const QString& language);
    // The same with the measured times: once any model of a known size has
    // been timed, the largest catalog model expected under kTargetMs.
    static const WhisperModel& firstModel(const Computer& computer, const QString& language);

    // How much computing a model takes for the same audio, relative to Base:
    // Tiny 0.5, Base 1, Small 2.8, Medium 10, Large 14. Measured for 5 s of
    // speech, warm, with the engine benchmark (whisper.cpp v1.9.3, 7 threads
    // of an AMD EPYC virtual machine with AVX-512, flash attention on, the faster
    // there): Tiny 0.68 s, Base 1.32 s, Small 3.7 s, Large v3 Turbo
    // (compact) 18.3 s. Medium is not in the benchmark: its figure is
    // Small's scaled by the encoder's layers and width. Read from the file
    // name; nothing for a name that says no size.
    static std::optional<double> relativeCost(const QString& fileName);
    // The expected time for 5 s of speech with `fileName`, scaled from the
    // measurements; nothing when none applies.
    static std::optional<qint64> expectedMs(const QString& fileName, const QMap<QString, qint64>& measuredMs);

    // The model to use when the configured model file is missing: among the
    // whole ggml models directly in the models folder, the one that suits
    // this computer (firstModel's choice, else the largest of a known size
    // that is no larger than that and fits the language), otherwise the one
    // most recently added (one that fits the language if any does). Nothing
    // when the configured model is there or the folder holds no model.
    static std::optional<QString> modelInFolder(const Config& config, const Computer& computer);
    // modelInFolder for this computer.
    static std::optional<QString> modelInFolder(const Config& config);
};

}  // namespace sayvane
