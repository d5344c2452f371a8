#pragma once

#include "audio/AudioClip.h"
#include "core/Error.h"
#include "transcription/TranscriptionRequest.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace sayvane {

// What the shell and the Settings window need of the local engine
// supervisor. WhisperEngineControl forwards to WhisperEngine; tests drive a
// scripted one.
class EngineControl : public QObject {
    Q_OBJECT

public:
    enum class State { stopped, starting, ready, idle, failed };

    // Exactly one call per request, on the main thread: `error` set on
    // failure, otherwise `text` (already cleaned, possibly empty). A remote
    // answer that streams calls it before that with `partial` results.
    struct Result {
        Result() = default;
        Result(std::optional<Error> e, QString t, bool o = false, QString by = {})
            : error(std::move(e)), text(std::move(t)), outage(o), answeredBy(std::move(by))
        {}

        std::optional<Error> error;
        QString text;
        // The failure is the service's own (see TranscriptionResult::outage).
        bool outage = false;
        // The title of the second service when it answered in place of the
        // chosen one; empty otherwise.
        QString answeredBy;
        // The text so far of an answer still streaming in: the completion
        // is called again.
        bool partial = false;
        // The engine's own time for the request, when it is known.
        std::optional<qint64> engineMs = std::nullopt;
    };
    using Completion = std::function<void(const Result&)>;

    using QObject::QObject;
    ~EngineControl() override = default;

    virtual State state() const = 0;
    // The state in words for the Settings window: "Ready", "Loading
    // model…", ..., or the failure's own message.
    virtual QString stateText() const = 0;
    // True while the engine has failed and restarts by itself; a request
    // made now waits for the restart instead of failing.
    virtual bool isRestarting() const { return false; }
    // What the running engine computes on, in words ("Processor (CPU)"),
    // or "" when that is not known.
    virtual QString deviceText() const { return {}; }
    // The graphics devices the running engine found, in its order.
    virtual QStringList gpuDevices() const { return {}; }
    // Does nothing while the engine is starting or ready.
    virtual void start() = 0;
    virtual void stop() = 0;
    // stop(), and wait (briefly) until the server process has gone. For the
    // application's termination.
    virtual void shutdown() { stop(); }
    // Transcribes `clip` with the request's language and prompt.
    virtual void transcribe(const AudioClip& clip, const TranscriptionRequest& request, Completion completion) = 0;
    // Switches the ready engine to another model file without a restart:
    // `done` gets nothing on success or the reason it failed. False (and
    // `done` is never called) for an engine that cannot switch; it is
    // restarted instead.
    virtual bool loadModel(const QString& modelPath, std::function<void(std::optional<Error>)> done)
    {
        Q_UNUSED(modelPath);
        Q_UNUSED(done);
        return false;
    }

signals:
    // After every change of state(), on the main thread.
    void stateChanged();
    // A model was timed at its warm-up: `ms` for one encoder window, as 5 s
    // of speech take.
    void modelTimed(const QString& modelPath, qint64 ms);
    // The engine could not run on the graphics card (`reason`, in words)
    // and runs on the processor instead.
    void fellBackToCpu(const QString& reason);
};

}  // namespace sayvane
