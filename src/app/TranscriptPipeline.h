#pragma once

#include "config/Config.h"

#include <QCoreApplication>
#include <QString>

#include <functional>

namespace sayvane {

class Clock;

// What happens to a cleaned transcript before it is pasted: the replacement
// rules of its language, then, when switched on, the language-model
// clean-up within its deadline (counted from the text's arrival here). Each
// step is logged by its name and the lengths, never the text. Main thread.
class TranscriptPipeline final {
    Q_DECLARE_TR_FUNCTIONS(TranscriptPipeline)

public:
    struct Output {
        QString text;
        // What the pill says instead of its usual confirmation; empty when
        // everything went as asked.
        QString note;
    };

    explicit TranscriptPipeline(Clock& clock) : m_clock(clock) {}

    // Calls `done` exactly once: at once without a clean-up, otherwise when
    // it has answered or its deadline has passed.
    void process(const QString& text, const Config& config, std::function<void(const Output&)> done);

private:
    Clock& m_clock;
};

}  // namespace sayvane
