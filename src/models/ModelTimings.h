#pragma once

#include "models/WhisperModel.h"

#include <QMap>
#include <QString>

#include <optional>

namespace sayvane {

// How long each model takes on this computer: the engine's time for its
// warm-up after the model loaded, kept by model file name in the state
// folder so that it survives a restart. The warm-up computes the same
// encoder window a 5-second dictation does, so its time stands for one.
class ModelTimings final {
public:
    // Keeps `ms` for the model file at `modelPath` (its file name).
    static void record(const QString& modelPath, qint64 ms);
    // The time kept for this file name, if any.
    static std::optional<qint64> forModel(const QString& fileName);
    // Every time kept, by file name.
    static QMap<QString, qint64> all();

    // What the measurements suggest for the model in use: a faster model
    // when 5 s of speech take it longer than ModelChoice::kTargetMs here;
    // a more accurate one when the next larger catalog model that fits the
    // language is expected to stay under that.
    enum class Advice { none, faster, moreAccurate };
    struct Suggestion {
        Advice advice = Advice::none;
        const WhisperModel* model = nullptr;  // the catalog model suggested
    };
    static Suggestion suggest(const QString& fileName, const QString& language,
                              const QMap<QString, qint64>& measuredMs);

    // "0.4 s" — the measured time in words.
    static QString secondsLabel(qint64 ms);
};

}  // namespace sayvane
