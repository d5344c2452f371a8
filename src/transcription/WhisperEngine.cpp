#include "transcription/WhisperEngine.h"

#include "audio/WavEncoder.h"
#include "config/ConfigStore.h"
#include "config/Log.h"
#include "core/Paths.h"
#include "core/PlatformTexts.h"
#include "transcription/HttpAnswer.h"
#include "transcription/MultipartForm.h"
#include "transcription/TranscriptCleaner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace sayvane {

namespace {

constexpr auto kIdleCheckInterval = 60s;
constexpr auto kPollSpacing = 500ms;
constexpr int kMaxPollAttempts = 241;
constexpr qint64 kCrashWindowMs = 60'000;
constexpr int kMaxAutomaticRestarts = 3;
constexpr auto kRestartDelay = 2s;
constexpr auto kWaitStep = 500ms;
constexpr qint64 kLoadDeadlineMs = 90'000;
// How long a server asked to terminate may take before it is killed.
constexpr auto kTerminateGrace = 5s;

const QString kNotReadyYet = QStringLiteral("Transcription engine is not ready yet.");
const QString kNotReady = QStringLiteral("Transcription engine is not ready.");
const QString kUnexpectedResponse = QStringLiteral("Unexpected response from whisper-server.");
const QString kTookTooLong = QStringLiteral("The model took too long to load.");

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QString applicationDir()
{
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationDirPath();
}

// Asks each /proc entry whose command line matches to terminate, as pkill -f
// does: the NUL-separated arguments are joined with spaces.
void killMatchingFromProc(const QRegularExpression& pattern)
{
    const pid_t self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid <= 0 || pid == self)
            continue;
        QFile file(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray line = file.readAll();
        while (line.endsWith('\0'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        line.replace('\0', ' ');
        if (pattern.match(QString::fromLocal8Bit(line)).hasMatch())
            ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
}

}  // namespace

QString WhisperEngine::State::displayText() const
{
    switch (m_kind) {
    case Kind::failed: return m_message;
    case Kind::stopped: return QStringLiteral("Stopped");
    case Kind::starting: return QStringLiteral("Loading model…");
    case Kind::ready: return QStringLiteral("Ready");
    case Kind::idle: return QStringLiteral("Idle — model unloaded (wakes on use)");
    }
    return {};
}

WhisperEngine::WhisperEngine(ConfigStore& store, Clock& clock, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_clock(clock),
      m_lastActivity(clock.now()),
      m_lastActivityMs(clock.monotonicMs()),
      m_network(new QNetworkAccessManager(this))
{
    m_idleTimer = m_clock.createTimer();
    m_idleTimer->setCallback([this] { unloadIfIdle(); });
    m_idleTimer->start(kIdleCheckInterval);
}

WhisperEngine::~WhisperEngine()
{
    releaseProcess();
    reapRetiring(2s);
}

// ---------------------------------------------------------------------------
// Finding the server

QStringList WhisperEngine::serverPathCandidates(const QString& configured)
{
    QStringList candidates;
    if (!configured.isEmpty())
        candidates << configured;
    const QString appDir = applicationDir();
    if (!appDir.isEmpty())
        candidates << QDir::cleanPath(appDir + QStringLiteral("/../libexec/sayvane/whisper-server"));
    candidates << Paths::userServerFile();
    candidates << QStringLiteral("/usr/local/bin/whisper-server") << QStringLiteral("/usr/bin/whisper-server");
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("whisper-server"));
    if (!onPath.isEmpty())
        candidates << onPath;
    return candidates;
}

std::optional<QString> WhisperEngine::resolveServerPath(const QString& configured)
{
    for (const QString& candidate : serverPathCandidates(configured)) {
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> WhisperEngine::bundledVADModelPath()
{
    static const QString kFile = QStringLiteral("ggml-silero-v5.1.2.bin");
    QStringList candidates;
    const QString appDir = applicationDir();
    if (!appDir.isEmpty())
        candidates << QDir::cleanPath(appDir + QStringLiteral("/../share/sayvane/") + kFile);
    candidates << QDir::currentPath() + QStringLiteral("/vendor/") + kFile;
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return std::nullopt;
}

QString WhisperEngine::staleServerPattern(int port)
{
    return QStringLiteral("whisper-server.*--port ") + QString::number(port) + QStringLiteral("( |$)");
}

void WhisperEngine::killStaleServers(int port, const QString& pkill)
{
    const QString pattern = staleServerPattern(port);
    if (isExecutableFile(pkill)) {
        QProcess tool;
        tool.setProgram(pkill);
        tool.setArguments({QStringLiteral("-f"), pattern});
        tool.setStandardOutputFile(QProcess::nullDevice());
        tool.setStandardErrorFile(QProcess::nullDevice());
        tool.start();
        if (tool.waitForStarted())
            tool.waitForFinished(-1);
        return;
    }
    killMatchingFromProc(QRegularExpression(pattern));
}

// ---------------------------------------------------------------------------
// Lifecycle

void WhisperEngine::start()
{
    if (m_state.kind() == State::Kind::starting || m_state.kind() == State::Kind::ready)
        return;

    const Config config = m_store.config();
    const std::optional<QString> executable = resolveServerPath(config.whisperServerPath);
    if (!executable) {
        setState(State::failed(PlatformTexts::serverNotFound()));
        return;
    }
    if (!QFileInfo::exists(config.modelPath)) {
        setState(State::failed(QStringLiteral("No model installed yet. Open Settings to download one.")));
        return;
    }

    setState(State::starting());
    m_activePort = static_cast<int>(config.serverPort);
    killStaleServers(m_activePort);

    QStringList arguments{QStringLiteral("-m"), config.modelPath,
                          QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                          QStringLiteral("--port"), QString::number(m_activePort),
                          QStringLiteral("--no-timestamps")};
    if (const std::optional<QString> vad = bundledVADModelPath())
        arguments << QStringLiteral("--vad") << QStringLiteral("--vad-model") << *vad;

    auto* process = new QProcess(this);
    process->setProgram(*executable);
    process->setArguments(arguments);

    // Both output streams go to whisper-server.log, emptied for this launch.
    QDir().mkpath(Log::dir());
    const QString logPath = serverLogPath();
    QFile logFile(logPath);
    if (logFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logFile.close();
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardOutputFile(logPath, QIODevice::Truncate);
    } else {
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
    }
    process->setStandardInputFile(QProcess::nullDevice());

    // The server ends with Sayvane, even when Sayvane itself crashes.
    const pid_t parent = ::getpid();
    process->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
    });

    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus) {
        if (process == m_process)
            handleUnexpectedExit(exitCode);
    });

    process->start();
    if (!process->waitForStarted(-1)) {
        const QString description = process->errorString();
        process->disconnect(this);
        delete process;
        setState(State::failed(QStringLiteral("Could not launch whisper-server: ") + description));
        return;
    }

    // An earlier handle is only released; its server has already exited or
    // was asked to stop.
    releaseProcess();
    m_process = process;
    ++m_launch;
    Log::log(QStringLiteral("engine: launched whisper-server pid=") + QString::number(process->processId()));
    waitUntilReady(0, m_launch);
}

void WhisperEngine::stop()
{
    m_state = State::stopped();
    emit stateChanged(m_state);
    if (m_onStateChange)
        m_onStateChange(m_state);
    releaseProcess();
}

void WhisperEngine::shutdown(std::chrono::milliseconds grace)
{
    stop();
    reapRetiring(grace);
}

void WhisperEngine::reapRetiring(std::chrono::milliseconds grace)
{
    QDeadlineTimer deadline(grace);
    for (const QPointer<QProcess>& process : std::as_const(m_retiring)) {
        if (process && process->state() != QProcess::NotRunning)
            process->waitForFinished(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)));
    }
    for (const QPointer<QProcess>& process : std::as_const(m_retiring)) {
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
        delete process.data();
    }
    m_retiring.clear();
}

void WhisperEngine::releaseProcess()
{
    QProcess* process = m_process;
    m_process = nullptr;
    if (!process)
        return;
    process->disconnect(this);
    // Forget handles whose servers are gone.
    m_retiring.removeIf([](const QPointer<QProcess>& p) { return p.isNull(); });
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    m_retiring.append(process);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->terminate();
    m_clock.singleShot(kTerminateGrace, process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
}

qint64 WhisperEngine::processId() const { return m_process ? m_process->processId() : 0; }

QUrl WhisperEngine::baseURL() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(m_activePort));
}

QString WhisperEngine::serverLogPath() const
{
    return Log::dir() + QStringLiteral("/whisper-server.log");
}

void WhisperEngine::setHttpTimeouts(std::chrono::milliseconds readinessPoll, std::chrono::milliseconds inference)
{
    m_pollTimeout = readinessPoll;
    m_inferenceTimeout = inference;
}

void WhisperEngine::setState(const State& state)
{
    m_state = state;
    emit stateChanged(m_state);
    if (state.kind() == State::Kind::ready)
        noteActivity();
    Log::log(QStringLiteral("engine: ") + state.displayText());
    if (m_onStateChange)
        m_onStateChange(m_state);
}

void WhisperEngine::noteActivity()
{
    m_lastActivity = m_clock.now();
    m_lastActivityMs = m_clock.monotonicMs();
}

void WhisperEngine::waitUntilReady(int attempt, quint64 launch)
{
    if (m_state.kind() != State::Kind::starting || launch != m_launch)
        return;
    if (attempt >= kMaxPollAttempts) {
        setState(State::failed(QStringLiteral("whisper-server did not become ready in time")));
        return;
    }
    QNetworkRequest request(baseURL());
    request.setTransferTimeout(static_cast<int>(m_pollTimeout.count()));
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, attempt, launch] {
        reply->deleteLater();
        if (m_state.kind() != State::Kind::starting || launch != m_launch)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() < 500) {
            setState(State::ready());
            return;
        }
        m_clock.singleShot(kPollSpacing, this, [this, attempt, launch] { waitUntilReady(attempt + 1, launch); });
    });
}

void WhisperEngine::handleUnexpectedExit(int status)
{
    if (m_state.kind() == State::Kind::stopped)
        return;
    const qint64 now = m_clock.monotonicMs();
    if (m_lastCrashAtMs && now - *m_lastCrashAtMs < kCrashWindowMs)
        ++m_consecutiveCrashes;
    else
        m_consecutiveCrashes = 1;
    m_lastCrashAtMs = now;
    Log::log(QStringLiteral("engine: whisper-server exited unexpectedly (status ") + QString::number(status)
             + QStringLiteral(", crash ") + QString::number(m_consecutiveCrashes) + QStringLiteral(" in window)"));

    if (m_consecutiveCrashes <= kMaxAutomaticRestarts) {
        setState(State::failed(QStringLiteral("whisper-server crashed — restarting…")));
        m_clock.singleShot(kRestartDelay, this, [this] {
            if (m_state.kind() == State::Kind::failed)
                start();
        });
    } else {
        setState(State::failed(PlatformTexts::serverKeepsCrashing(Paths::withTilde(serverLogPath()))));
    }
}

void WhisperEngine::unloadIfIdle()
{
    const qint64 minutes = m_store.config().idleUnloadMinutes;
    if (minutes < 1 || m_state.kind() != State::Kind::ready)
        return;
    if (m_clock.monotonicMs() - m_lastActivityMs <= minutes * 60'000)
        return;
    Log::log(QStringLiteral("engine: idle for ") + QString::number(minutes)
             + QStringLiteral("m — unloading model to free memory"));
    releaseProcess();
    setState(State::idle());
}

// ---------------------------------------------------------------------------
// Transcription

void WhisperEngine::transcribe(std::vector<float> samples, TranscriptionCompletion completion)
{
    noteActivity();
    auto shared = std::make_shared<const std::vector<float>>(std::move(samples));
    switch (m_state.kind()) {
    case State::Kind::ready:
        performTranscription(shared, std::move(completion));
        return;
    case State::Kind::starting:
        waitThenTranscribe(shared, m_clock.monotonicMs() + kLoadDeadlineMs, std::move(completion));
        return;
    case State::Kind::idle:
        start();
        waitThenTranscribe(shared, m_clock.monotonicMs() + kLoadDeadlineMs, std::move(completion));
        return;
    case State::Kind::stopped:
    case State::Kind::failed:
        completion(TranscriptionResult::failure(Error::sayvane(10, kNotReadyYet)));
        return;
    }
}

void WhisperEngine::waitThenTranscribe(Samples samples, qint64 deadlineMs, TranscriptionCompletion completion)
{
    m_clock.singleShot(kWaitStep, this, [this, samples, deadlineMs, completion] {
        switch (m_state.kind()) {
        case State::Kind::ready:
            performTranscription(samples, completion);
            return;
        case State::Kind::starting:
        case State::Kind::idle:
            if (m_clock.monotonicMs() < deadlineMs)
                waitThenTranscribe(samples, deadlineMs, completion);
            else
                completion(TranscriptionResult::failure(Error::sayvane(12, kTookTooLong)));
            return;
        case State::Kind::stopped:
        case State::Kind::failed:
            completion(TranscriptionResult::failure(Error::sayvane(10, kNotReady)));
            return;
        }
    });
}

void WhisperEngine::performTranscription(const Samples& samples, TranscriptionCompletion completion)
{
    const QByteArray wav = WavEncoder::wavData(*samples);
    const Config config = m_store.config();

    MultipartForm form;
    form.addField(QStringLiteral("response_format"), QStringLiteral("json"));
    form.addField(QStringLiteral("temperature"), QStringLiteral("0.0"));
    form.addField(QStringLiteral("language"), config.language);
    if (!config.customVocabulary.isEmpty())
        form.addField(QStringLiteral("prompt"), config.customVocabulary);
    form.addFile(QStringLiteral("file"), QStringLiteral("audio.wav"), "audio/wav", wav);

    QNetworkRequest request(QUrl(baseURL().toString() + QStringLiteral("/inference")));
    request.setTransferTimeout(static_cast<int>(m_inferenceTimeout.count()));
    request.setRawHeader("Content-Type", form.contentType());
    QNetworkReply* reply = m_network->post(request, form.finished());
    connect(reply, &QNetworkReply::finished, this, [reply, completion = std::move(completion)] {
        reply->deleteLater();
        const HttpAnswer answer = HttpAnswer::read(reply);
        if (answer.transportError) {
            completion(TranscriptionResult::failure(*answer.transportError));
            return;
        }
        const QJsonDocument json = QJsonDocument::fromJson(answer.body);
        const QJsonValue text = json.isObject() ? json.object().value(QStringLiteral("text")) : QJsonValue();
        if (!text.isString()) {
            completion(TranscriptionResult::failure(Error::sayvane(11, kUnexpectedResponse)));
            return;
        }
        completion(TranscriptionResult::success(cleanTranscript(text.toString())));
    });
}

QString WhisperEngine::cleanTranscript(const QString& text) { return TranscriptCleaner::cleanTranscript(text); }

QString WhisperEngine::removeFillerWords(const QString& text, const QString& language)
{
    return TranscriptCleaner::removeFillerWords(text, language);
}

}  // namespace sayvane
