#pragma once

#include "core/Clock.h"
#include "transcription/TranscriptionResult.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QProcess;

namespace sayvane {

class ConfigStore;

// Owns the local whisper-server: finds it, launches it on the loopback
// interface with the configured model, waits until it answers HTTP, restarts
// it after a crash (a bounded number of times), unloads it after an idle
// period and sends transcription requests to it. Lives on the main thread;
// every state change happens there.
class WhisperEngine final : public QObject {
    Q_OBJECT

public:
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
    // The time of the last transcription request or of the last change to ready.
    QDateTime lastActivity() const { return m_lastActivity; }
    // Process id of the server held now, or 0.
    qint64 processId() const;

    // Turns one recording (mono float samples at 16 kHz) into text with the
    // server, waiting up to 90 seconds for it when it is loading or unloaded.
    // `completion` runs once on the main thread; when the engine is stopped
    // or failed it runs before this returns.
    void transcribe(std::vector<float> samples, TranscriptionCompletion completion);

    // The first executable among the configured path (if not empty), the
    // bundled copy, /usr/local/bin, /usr/bin and the PATH.
    static std::optional<QString> resolveServerPath(const QString& configured);
    // The candidates resolveServerPath tries, in order.
    static QStringList serverPathCandidates(const QString& configured);
    // The Silero voice-activity model to pass to the server, if one exists.
    static std::optional<QString> bundledVADModelPath();

    // Ends any whisper-server left over from an earlier run that holds `port`.
    // Uses `pkill` when it is there, else matches /proc/*/cmdline itself.
    // Waits for pkill; ignores every failure.
    static void killStaleServers(int port, const QString& pkill = QStringLiteral("/usr/bin/pkill"));
    // "whisper-server.*--port <port>( |$)": anchored after the port, so that a
    // kill for 869 never matches a server on 8698.
    static QString staleServerPattern(int port);

    // Transcript clean-up, see TranscriptCleaner.
    static QString cleanTranscript(const QString& text);
    static QString removeFillerWords(const QString& text, const QString& language);

    // Time-outs of the readiness poll (2 s) and of an inference request
    // (120 s). Tests shorten them.
    void setHttpTimeouts(std::chrono::milliseconds readinessPoll, std::chrono::milliseconds inference);

signals:
    // Every assignment to state, including the one made by stop().
    void stateChanged(const sayvane::WhisperEngine::State& state);

private:
    void setState(const State& state);
    void waitUntilReady(int attempt, quint64 launch);
    void handleUnexpectedExit(int status);
    void unloadIfIdle();
    void noteActivity();
    // Detaches the held server (its exit is no longer watched) and asks it to
    // terminate; it is killed if it ignores that for a few seconds.
    void releaseProcess();
    // Waits up to `grace` for every server asked to terminate, then kills
    // the ones still running.
    void reapRetiring(std::chrono::milliseconds grace);
    QString serverLogPath() const;

    using Samples = std::shared_ptr<const std::vector<float>>;
    void waitThenTranscribe(Samples samples, qint64 deadlineMs, TranscriptionCompletion completion);
    void performTranscription(const Samples& samples, TranscriptionCompletion completion);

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

    quint64 m_launch = 0;  // counts launches, so a poll of an earlier one is ignored
    QNetworkAccessManager* m_network;
    QList<QPointer<QProcess>> m_retiring;
    std::chrono::milliseconds m_pollTimeout{2000};
    std::chrono::milliseconds m_inferenceTimeout{120000};
};

}  // namespace sayvane
