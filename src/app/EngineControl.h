#pragma once

#include "core/Error.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace sayvane {

// What the shell needs of the local engine supervisor. The production
// implementation forwards to WhisperEngine; tests drive a scripted one.
class EngineControl {
public:
    enum class State { stopped, starting, ready, idle, failed };

    // Exactly one call per request, on the main thread: `error` set on
    // failure, otherwise `text` (already cleaned, possibly empty).
    struct Result {
        std::optional<Error> error;
        QString text;
    };
    using Completion = std::function<void(const Result&)>;

    virtual ~EngineControl() = default;

    virtual State state() const = 0;
    // Does nothing while the engine is starting or ready.
    virtual void start() = 0;
    virtual void stop() = 0;
    // stop(), and wait (briefly) until the server process has gone. For the
    // application's termination.
    virtual void shutdown() { stop(); }
    virtual void transcribe(const std::vector<float>& samples, Completion completion) = 0;
    // Called on the main thread after every change of state().
    virtual void setOnStateChange(std::function<void()> onChange) = 0;

    // The supervisor object itself, handed to the Settings window; null
    // when there is none (tests).
    virtual QObject* object() { return nullptr; }
};

}  // namespace sayvane
