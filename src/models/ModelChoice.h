#pragma once

#include "models/WhisperModel.h"

#include <QString>

namespace sayvane {

// The first model for this computer, before any has been measured: Large v3
// Turbo (compact) with a GPU engine; without one, the largest catalog model
// that keeps a 5-second dictation under about a second on this many physical
// cores (a table from the engine benchmark), English-only models only when
// the dictation language is English.
class ModelChoice final {
public:
    // Physical cores from which Small computes 5 s of speech in about a
    // second on the CPU (flash attention off, one thread per core).
    static constexpr int kCoresForSmall = 6;

    static const WhisperModel& firstModel(bool gpuEngine, int physicalCores, const QString& language);
};

}  // namespace sayvane
