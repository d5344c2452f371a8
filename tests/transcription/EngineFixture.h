#pragma once

#include "StandIn.h"

#include "config/ConfigStore.h"
#include "core/ManualClock.h"
#include "support/DriveClock.h"
#include "support/TestHome.h"
#include "transcription/WhisperEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>

#include "support/Processes.h"

namespace sayvane::test {

using namespace std::chrono_literals;
using Kind = WhisperEngine::State::Kind;

// Collects the one completion a request must produce.
struct Outcome {
    int calls = 0;
    int partials = 0;
    bool onMainThread = true;
    std::optional<TranscriptionResult> result;

    TranscriptionCompletion callback()
    {
        return [this](const TranscriptionResult& r) {
            // The text so far of a streamed answer comes before the outcome.
            if (r.isPartial()) {
                EXPECT_EQ(calls, 0) << "a partial result after the outcome";
                ++partials;
                return;
            }
            ++calls;
            onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            result = r;
        };
    }
    bool done() const { return calls > 0; }
};

// A WhisperEngine on a manual clock, configured to launch the stand-in with a
// model file in the test's home on a free port.
class EngineFixture : public ::testing::Test {
protected:
    EngineFixture()
    {
        modelPath = TestHome::current()->path() + QStringLiteral("/model.bin");
        QFile model(modelPath);
        (void)model.open(QIODevice::WriteOnly);
        port = freePort();
        configure([&](Config& c) {
            c.modelPath = modelPath;
            c.whisperServerPath = StandIn::path();
            c.serverPort = port;
        });
        engine = std::make_unique<WhisperEngine>(store, clock);
        engine->setHttpTimeouts(300ms, 10s);
        QObject::connect(engine.get(), &WhisperEngine::stateChanged, engine.get(),
                         [this](const WhisperEngine::State& s) { states.append(s); });
    }

    ~EngineFixture() override
    {
        if (engine) {
            engine->setOnStateChange(nullptr);
            engine->shutdown(1s);
        }
    }

    void configure(const std::function<void(Config&)>& change)
    {
        Config c = store.config();
        change(c);
        store.setConfig(c);
    }
    // A dictation as the settings ask for it now: their language and custom words.
    TranscriptionRequest settingsRequest() const { return TranscriptionRequest::of(store.config()); }

    Kind kind() const { return engine->state().kind(); }

    // Runs the event loop and moves the clock on by the poll spacing until
    // `done` holds.
    bool drive(const std::function<bool()>& done, int realTimeoutMs = 8000)
    {
        return driveClock(clock, done, realTimeoutMs);
    }

    // Ready, and the warm-up transcription that follows is answered (so it
    // never meets what a test tells the stand-in next).
    bool startAndWaitReady()
    {
        engine->start();
        return drive([&] { return kind() == Kind::ready; })
            && waitUntil([&] { return engine->requestsInFlight() == 0; }, 5000);
    }

    // Ends the held server as a crash would, and waits until the engine saw it.
    bool crashServer()
    {
        const qint64 pid = engine->processId();
        if (pid <= 0)
            return false;
        const int crashesBefore = crashLines();
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        return waitUntil([&] { return crashLines() > crashesBefore; }, 5000);
    }

    // The recordings the running server received.
    QList<QJsonObject> posts() const { return standIn.requests("POST", engine->requestPath() + "/inference"); }

    int crashLines() const
    {
        int n = 0;
        for (const QString& line : logMessages())
            n += line.startsWith(QStringLiteral("engine: whisper-server exited unexpectedly")) ? 1 : 0;
        return n;
    }

    StandIn standIn;
    ManualClock clock;
    ConfigStore store;
    QString modelPath;
    int port = 0;
    std::unique_ptr<WhisperEngine> engine;
    QList<WhisperEngine::State> states;
};

}  // namespace sayvane::test
