#pragma once

#include "audio/AudioClip.h"
#include "core/Clock.h"
#include "transcription/TranscriptionRequest.h"
#include "transcription/TranscriptionResult.h"
#include "transcription/WhisperServerFeatures.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QProcess;

namespace sayvane {

class ConfigStore;
struct Config;
class LoopbackHttpClient;
struct HttpAnswer;

// Owns the local whisper-server: finds it, launches it on the loopback
// interface with the configured model, waits until it answers HTTP, restarts
// it after each crash (with growing pauses), unloads it after an idle
// period and sends transcription requests to it. Lives on the main thread;
// every state change happens there.
class WhisperEngine final : public QObject {
    Q_OBJECT

    // The readiness polls after a launch.
    static constexpr std::chrono::milliseconds kPollSpacing{500};
    static constexpr int kMaxPollAttempts = 241;

public:
    // The pause before the automatic restart after the first, second, ...
    // crash of a chain; every later one waits as long as the last.
    static constexpr std::chrono::milliseconds kRestartDelays[] = {
        std::chrono::milliseconds{1000}, std::chrono::milliseconds{2000}, std::chrono::milliseconds{5000},
        std::chrono::milliseconds{15000}, std::chrono::milliseconds{30000}};
    // The longest the engine takes to have a server ready: the longest pause
    // before a restart after a crash and every readiness poll (about two and
    // a half minutes). A request that finds it loading, unloaded or
    // restarting waits this long.
    static constexpr std::chrono::milliseconds kReadinessLimit =
        kRestartDelays[std::size(kRestartDelays) - 1] + kMaxPollAttempts * kPollSpacing;

    class State {
    public:
        enum class Kind { failed, stopped, starting, ready, idle };

        static State failed(const QString& message) { return State(Kind::failed, message); }
        static State stopped() { return State(Kind::stopped); }
        static State starting() { return State(Kind::starting); }
        static State ready() { return State(Kind::ready); }
        static State idle() { return State(Kind::idle); }

        Kind kind() const { return m_kind; }
        // The failure message; empty for the other cases.
        const QString& message() const { return m_message; }
        // "Stopped", "Loading model…", "Ready", "Idle — model unloaded (wakes
        // on use)", or the failure message.
        QString displayText() const;

        // Equal cases, and for failed equal messages.
        bool operator==(const State& other) const
        {
            return m_kind == other.m_kind && (m_kind != Kind::failed || m_message == other.m_message);
        }

    private:
        explicit State(Kind kind, QString message = {}) : m_kind(kind), m_message(std::move(message)) {}
        Kind m_kind;
        QString m_message;
    };

    // Schedules the 60-second idle check; launches nothing.
    explicit WhisperEngine(ConfigStore& store, Clock& clock = Clock::system(), QObject* parent = nullptr);
    // Ends the server: it is asked to terminate and, if it is still running
    // after a short grace period, killed.
    ~WhisperEngine() override;

    // Launches the server unless it is already starting or ready.
    void start();
    // Sets stopped at once and asks the server to terminate (without waiting).
    void stop();
    // stop(), then waits up to `grace` for the server to exit and kills it if
    // it has not. For application termination.
    void shutdown(std::chrono::milliseconds grace = std::chrono::seconds(2));

    const State& state() const { return m_state; }
    // Called after each state change made through the engine's operations.
    void setOnStateChange(std::function<void(const State&)> callback) { m_onStateChange = std::move(callback); }

    // "http://127.0.0.1:<port of the last launch>", no trailing slash.
    QUrl baseURL() const;
    int activePort() const { return m_activePort; }
    // The secret route of the last launch ("/" and 32 hexadecimal digits,
    // new for every launch): the server answers only below it, so nothing
    // that has not read our command line can reach it.
    const QString& requestPath() const { return m_requestPath; }
    // baseURL, the request path and `route` ("/", "/inference").
    QUrl routeURL(const QString& route) const;
    // True while the engine has failed and an automatic restart is pending.
    bool isRestarting() const { return m_restartPending && m_state.kind() == State::Kind::failed; }
    // The time of the last transcription request or of the last change to ready.
    QDateTime lastActivity() const { return m_lastActivity; }
    // Process id of the server held now, or 0.
    qint64 processId() const;

    // Turns one recording into text with the server (its WAV as encoded in
    // the clip), waiting up to kReadinessLimit for it when it is loading,
    // unloaded or restarting after a crash. `completion` runs once on the
    // main thread; when the engine is stopped or failed (with no restart
    // coming) it runs before this returns. The request's language and
    // prompt go to the server as they are.
    void transcribe(AudioClip clip, TranscriptionRequest request, TranscriptionCompletion completion);
    // How long a request for this many samples may take: the base (120 s)
    // and two seconds for every second of audio.
    std::chrono::milliseconds inferenceLimit(size_t sampleCount) const;
    // Requests sent and not yet answered.
    int requestsInFlight() const { return m_requestsInFlight; }

    // Ends every whisper-server left over from an earlier run that listens
    // on `port`: processes of this user whose executable is named
    // "whisper-server" and that hold a socket listening there. They are asked
    // to terminate and killed if they are still there after `grace`. Returns
    // the processes it ended. Blocks while it waits; ignores every failure.
    static QList<qint64> killStaleServers(int port, std::chrono::milliseconds grace = std::chrono::seconds(2));

    // The server's command line for `config`, with the flags this server
    // takes: the secret route, the thread count, no carried-over context,
    // flash attention off on the CPU unless `cpuFlashAttention`, no
    // language-probability pass; with `onCpu`, a GPU build told to leave its
    // GPU alone.
    static QStringList launchArguments(const Config& config, const WhisperServerFeatures& features,
                                       const QString& requestPath, const std::optional<QString>& vadModel,
                                       int physicalCores, bool onCpu = false, bool cpuFlashAttention = false);
    // Switches the running server to another model file with its /load
    // route, without a restart; `done` gets nothing on success (the model is
    // then warmed up) or the reason it failed. Needs the engine ready.
    void loadModel(const QString& modelPath, std::function<void(std::optional<Error>)> done);

    // The text fields of every inference request, in order.
    static QList<std::pair<QString, QString>> inferenceFields(const Config& config, const TranscriptionRequest& request,
                                                              size_t sampleCount);
    // What the server launched last takes (from its --help).
    const WhisperServerFeatures& serverFeatures() const { return m_features; }
    // The model the server holds now (empty before the first ready).
    const QString& loadedModel() const { return m_loadedModel; }
    // How long the last warm-up (one silent second after a model loaded)
    // took, in milliseconds; 0 before the first.
    qint64 lastWarmUpMs() const { return m_warmUpMs; }
    // A GPU build that did not start or answer on its GPU runs on the
    // processor instead, until another whisper-server is used.
    bool runsOnCpuInstead() const { return m_onCpu; }
    // Whether the server launched last computes with flash attention on the
    // processor; nothing on a GPU (where it stays on) or for a server that
    // cannot turn it off. See FlashAttentionTrials.
    std::optional<bool> cpuFlashAttention() const { return m_launchFlashAttention; }

    // Transcript clean-up, see TranscriptCleaner and SilenceEvidence.
    static QString cleanTranscript(const QString& text, bool silenceLikely);

    // The time-out of a readiness poll (2 s) and the base of an inference
    // request's limit (120 s). Tests shorten them.
    void setHttpTimeouts(std::chrono::milliseconds readinessPoll, std::chrono::milliseconds inferenceBase);

signals:
    // Every assignment to state, including the one made by stop().
    void stateChanged(const sayvane::WhisperEngine::State& state);
    // A model finished its warm-up transcription of one silent second in `ms`.
    void warmedUp(const QString& modelPath, qint64 ms);
    // The GPU build failed on its GPU (`reason`, in words) and is being
    // started again on the processor. Once per server.
    void fellBackToCpu(const QString& reason);

private:
    void setState(const State& state);
    void waitUntilReady(int attempt, quint64 launch);
    void handleUnexpectedExit(int status);
    void unloadIfIdle();
    // When the engine is idle: launches the server again with the other
    // flash attention setting if it has not been timed yet, or with the
    // faster one once both have.
    void tryFlashAttentionIfIdle();
    // Keeps a warm-up's time for the launch's flash attention setting.
    void recordFlashAttention(const QString& model, qint64 ms);
    void noteActivity();
    // Detaches the held server (its exit is no longer watched) and asks it to
    // terminate; it is killed if it ignores that for a few seconds.
    void releaseProcess();
    // Waits up to `grace` for every server asked to terminate, then kills
    // the ones still running.
    void reapRetiring(std::chrono::milliseconds grace);
    QString serverLogPath() const;

    // The server answered a readiness poll: ready if the port is its own.
    void confirmReady();
    void failPortInUse();
    // A GPU build that failed at its start goes on the processor, once.
    void fallBackToCpu(const QString& reason);

    void waitThenTranscribe(AudioClip clip, TranscriptionRequest request, qint64 deadlineMs,
                            TranscriptionCompletion completion);
    void performTranscription(const AudioClip& clip, const TranscriptionRequest& request,
                              TranscriptionCompletion completion);
    void warmUp();
    static TranscriptionResult readInferenceAnswer(const HttpAnswer& answer, std::chrono::milliseconds limit,
                                                   bool quietRecording);

    ConfigStore& m_store;
    Clock& m_clock;
    QProcess* m_process = nullptr;
    int m_activePort = 0;
    QDateTime m_lastActivity;
    qint64 m_lastActivityMs = 0;
    std::unique_ptr<Timer> m_idleTimer;
    State m_state = State::stopped();
    std::function<void(const State&)> m_onStateChange;
    std::optional<qint64> m_lastCrashAtMs;
    int m_consecutiveCrashes = 0;
    bool m_restartPending = false;
    // The current chain of crashes has been told as one that keeps crashing.
    bool m_keepsCrashingTold = false;
    // Every request path handed out so far: a launch never reuses one.
    QSet<QString> m_usedRequestPaths;
    QString m_requestPath;
    int m_requestsInFlight = 0;
    int m_waitingRequests = 0;  // requests waiting for the server to be ready
    WhisperServerFeatures m_features;
    QString m_launchedModel;
    QString m_loadedModel;
    qint64 m_warmUpMs = 0;
    QString m_executable;  // the server of the last launch
    bool m_onCpu = false;  // it runs with -ng after failing on its GPU
    int m_launchThreads = 0;
    std::optional<bool> m_launchFlashAttention;
    bool m_flashAttentionTrial = false;  // the next launch tries the untimed setting

    quint64 m_launch = 0;              // counts launches, so a poll of an earlier one is ignored
    QNetworkAccessManager* m_network;  // readiness polls
    LoopbackHttpClient* m_http;        // transcription requests
    QList<QPointer<QProcess>> m_retiring;
    std::chrono::milliseconds m_pollTimeout{2000};
    std::chrono::milliseconds m_inferenceBase{120000};
};

}  // namespace sayvane
