#include "transcription/WhisperEngine.h"

#include "audio/AudioFormat.h"
#include "config/ConfigStore.h"
#include "config/Log.h"
#include "config/PrivateFile.h"
#include "core/Paths.h"
#include "core/PlatformTexts.h"
#include "transcription/EngineTuning.h"
#include "transcription/FlashAttentionTrials.h"
#include "transcription/HttpAnswer.h"
#include "transcription/InferenceAnswer.h"
#include "transcription/ListeningSockets.h"
#include "transcription/LoopbackHttpClient.h"
#include "transcription/MultipartForm.h"
#include "transcription/SilenceEvidence.h"
#include "transcription/TranscriptCleaner.h"
#include "transcription/WhisperServerLocator.h"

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
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace sayvane {

namespace {

constexpr auto kIdleCheckInterval = 60s;
constexpr qint64 kCrashWindowMs = 60'000;
// From this crash of a chain on, the user hears once that it keeps crashing.
constexpr int kKeepsCrashingFrom = 4;
constexpr auto kWaitStep = 500ms;
// How long a server asked to terminate may take before it is killed.
constexpr auto kTerminateGrace = 5s;
// How long our own earlier server may take to let go of the port.
constexpr auto kReleaseGrace = 2s;
constexpr qint64 kMaxAnswerBytes = HttpLimits::kMaxTranscriptBytes;
constexpr qint64 kPollBufferBytes = 64 * 1024;
constexpr int kLimitPerAudioSecond = 2;  // seconds of limit per second of audio

const QString kServerName = QStringLiteral("whisper-server");

// "/" and 32 hexadecimal digits from the system's secure random source.
// A route no earlier launch had: one read from an earlier command line
// (by anyone who can list processes) reaches nothing.
QString newRequestPath(QSet<QString>& used)
{
    QString path;
    do {
        path = QStringLiteral("/");
        for (int i = 0; i < 4; ++i)
            path += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    } while (used.contains(path));
    used.insert(path);
    return path;
}

}  // namespace

QString WhisperEngine::State::displayText() const
{
    switch (m_kind) {
    case Kind::failed:
        return m_message;
    case Kind::stopped:
        return WhisperEngine::tr("Stopped");
    case Kind::starting:
        return WhisperEngine::tr("Loading model…");
    case Kind::ready:
        return WhisperEngine::tr("Ready");
    case Kind::idle:
        return WhisperEngine::tr("Idle — model unloaded (wakes on use)");
    }
    return {};
}

WhisperEngine::WhisperEngine(ConfigStore& store, Clock& clock, QObject* parent)
    : QObject(parent), m_store(store), m_clock(clock), m_lastActivity(clock.now()),
      m_lastActivityMs(clock.monotonicMs()), m_network(new QNetworkAccessManager(this)),
      m_http(new LoopbackHttpClient(clock, this))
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

QList<qint64> WhisperEngine::killStaleServers(int port, std::chrono::milliseconds grace)
{
    QList<qint64> ended;
    const qint64 self = ::getpid();
    const qint64 user = ::getuid();
    for (qint64 pid : ListeningSockets::holders(port)) {
        if (pid == self || ListeningSockets::userOf(pid) != user
            || ListeningSockets::executableName(pid) != kServerName)
            continue;
        if (::kill(static_cast<pid_t>(pid), SIGTERM) == 0)
            ended.append(pid);
    }
    if (ended.isEmpty())
        return ended;
    // Wait until they have let go of the port; kill what is left after the grace.
    auto stillThere = [&] {
        const QList<qint64> now = ListeningSockets::holders(port);
        return std::any_of(ended.begin(), ended.end(), [&](qint64 pid) { return now.contains(pid); });
    };
    QDeadlineTimer deadline(grace);
    while (stillThere() && !deadline.hasExpired())
        QThread::msleep(10);
    if (stillThere()) {
        for (qint64 pid : std::as_const(ended))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        QDeadlineTimer killed(1000);
        while (stillThere() && !killed.hasExpired())
            QThread::msleep(10);
    }
    return ended;
}

QStringList WhisperEngine::launchArguments(const Config& config, const WhisperServerFeatures& features,
                                           const QString& requestPath, const std::optional<QString>& vadModel,
                                           int physicalCores, bool onCpu, bool cpuFlashAttention)
{
    // No --no-timestamps: with it the decoder skips the rest of a 30 s window
    // whenever a segment ends, and words after a pause are lost.
    QStringList arguments{QStringLiteral("-m"),
                          config.modelPath,
                          QStringLiteral("--host"),
                          QStringLiteral("127.0.0.1"),
                          QStringLiteral("--port"),
                          QString::number(config.serverPort),
                          QStringLiteral("--request-path"),
                          requestPath};
    if (features.threads)
        arguments << QStringLiteral("-t")
                  << QString::number(EngineTuning::threads(config.engineThreads, physicalCores));
    // Older releases keep the previous request's text as context for the next.
    if (features.noContext)
        arguments << QStringLiteral("-nc");
    const bool cpu = !features.gpuBuild || (onCpu && features.noGpu);
    if (onCpu && features.gpuBuild && features.noGpu)
        arguments << QStringLiteral("-ng");
    if (!cpu && features.device && config.engineDevice > 0)
        arguments << QStringLiteral("-dev") << QString::number(config.engineDevice);
    // On a GPU flash attention keeps its default (on); on the processor it
    // depends on the processor, and is off unless measured faster here.
    if (features.noFlashAttention && cpu && !cpuFlashAttention)
        arguments << QStringLiteral("-nfa");
    if (features.noLanguageProbabilities)
        arguments << QStringLiteral("-nlp");
    if (vadModel)
        arguments << QStringLiteral("--vad") << QStringLiteral("--vad-model") << *vadModel;
    return arguments;
}

// ---------------------------------------------------------------------------
// Lifecycle

void WhisperEngine::start()
{
    if (m_state.kind() == State::Kind::starting || m_state.kind() == State::Kind::ready)
        return;
    // Whatever this launch comes to, no automatic restart waits any more.
    m_restartPending = false;

    const Config config = m_store.config();
    const std::optional<QString> executable = WhisperServerLocator::resolveServerPath(config.whisperServerPath);
    if (!executable) {
        setState(State::failed(PlatformTexts::serverNotFound()));
        return;
    }
    if (!QFileInfo::exists(config.modelPath)) {
        setState(State::failed(tr("No model installed yet. Open Settings to download one.")));
        return;
    }
    // Flags differ between releases: the server's own help says which it takes.
    m_features = WhisperServerFeatures::probe(*executable);
    // Another server gets its own chance on its GPU.
    if (*executable != m_executable)
        m_onCpu = false;
    m_executable = *executable;
    if (m_features.known && !m_features.requestPath) {
        setState(State::failed(tr("%1 is too old: Sayvane needs whisper.cpp %2 or later (for --request-path).")
                                   .arg(Paths::withTilde(*executable), WhisperServerFeatures::requiredRelease())));
        return;
    }

    setState(State::starting());
    m_activePort = static_cast<int>(config.serverPort);
    // Our own earlier server lets go of the port first, then any left over
    // from an earlier run is ended. Whatever still listens there is not ours:
    // nothing is launched, so nothing is ever sent to it.
    reapRetiring(kReleaseGrace);
    killStaleServers(m_activePort);
    if (ListeningSockets::inUse(m_activePort)) {
        failPortInUse();
        return;
    }

    m_requestPath = newRequestPath(m_usedRequestPaths);
    m_launchedModel = config.modelPath;
    const int physicalCores = EngineTuning::physicalCores();
    m_launchThreads = EngineTuning::threads(config.engineThreads, physicalCores);
    // Flash attention on the processor: as measured faster here, or the
    // setting not timed yet when this launch is its trial.
    const bool onProcessor = !m_features.gpuBuild || (m_onCpu && m_features.noGpu);
    m_launchFlashAttention.reset();
    if (onProcessor && m_features.noFlashAttention) {
        const QString key = FlashAttentionTrials::keyFor(*executable, config.modelPath, m_launchThreads);
        const std::optional<bool> untried = m_flashAttentionTrial ? FlashAttentionTrials::untried(key) : std::nullopt;
        m_launchFlashAttention = untried.value_or(FlashAttentionTrials::setting(key));
    }
    m_flashAttentionTrial = false;
    const QStringList arguments =
        launchArguments(config, m_features, m_requestPath, WhisperServerLocator::bundledVADModelPath(), physicalCores,
                        m_onCpu, m_launchFlashAttention.value_or(false));

    auto* process = new QProcess(this);
    process->setProgram(*executable);
    process->setArguments(arguments);

    // Both output streams go to whisper-server.log, emptied for this launch.
    QDir().mkpath(Log::dir());
    const QString logPath = serverLogPath();
    PrivateFile::removeLink(logPath);  // never truncate what a link points to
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
        setState(State::failed(tr("Could not launch whisper-server: %1").arg(description)));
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
    m_restartPending = false;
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

QUrl WhisperEngine::routeURL(const QString& route) const { return QUrl(baseURL().toString() + m_requestPath + route); }

QString WhisperEngine::serverLogPath() const { return Log::dir() + QStringLiteral("/whisper-server.log"); }

void WhisperEngine::setHttpTimeouts(std::chrono::milliseconds readinessPoll, std::chrono::milliseconds inferenceBase)
{
    m_pollTimeout = readinessPoll;
    m_inferenceBase = inferenceBase;
}

std::chrono::milliseconds WhisperEngine::inferenceLimit(size_t sampleCount) const
{
    const qint64 audioMs = static_cast<qint64>(sampleCount) * 1000 / static_cast<qint64>(kTargetSampleRate);
    return m_inferenceBase + std::chrono::milliseconds(audioMs * kLimitPerAudioSecond);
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
        if (m_features.gpuBuild && m_features.noGpu && !m_onCpu) {
            releaseProcess();
            fallBackToCpu(tr("it did not answer while loading the model"));
            return;
        }
        setState(State::failed(tr("whisper-server did not become ready in time")));
        return;
    }
    QNetworkRequest request(routeURL(QStringLiteral("/")));
    request.setTransferTimeout(static_cast<int>(m_pollTimeout.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    // The status line is all a poll needs: the body is never read, and a poll
    // ends within its time-out even when an answer trickles in.
    reply->setReadBufferSize(kPollBufferBytes);
    auto settled = std::make_shared<bool>(false);
    auto settle = [this, reply, attempt, launch, settled] {
        if (*settled)
            return;
        *settled = true;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        if (m_state.kind() != State::Kind::starting || launch != m_launch)
            return;
        if (status.isValid() && status.toInt() < 500) {
            confirmReady();
            return;
        }
        m_clock.singleShot(kPollSpacing, this, [this, attempt, launch] { waitUntilReady(attempt + 1, launch); });
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, settle);
    connect(reply, &QNetworkReply::finished, this, settle);
    QTimer::singleShot(m_pollTimeout, reply, settle);
}

void WhisperEngine::confirmReady()
{
    // Something answered on the port; it is our server only if the socket
    // listening there is one of its open files.
    if (m_process && ListeningSockets::ownedBy(m_process->processId(), m_activePort)) {
        m_loadedModel = m_launchedModel;
        setState(State::ready());
        // A dictation already waiting for the model goes first: it pays the
        // first-run cost itself, rather than waiting for a warm-up as well.
        if (m_state.kind() == State::Kind::ready && m_waitingRequests == 0)
            warmUp();
        return;
    }
    Log::log(QStringLiteral("engine: port ") + QString::number(m_activePort)
             + QStringLiteral(" answered, but not by the server we launched"));
    releaseProcess();
    failPortInUse();
}

void WhisperEngine::failPortInUse()
{
    setState(
        State::failed(tr("Port %1 is in use by another program — choose another port in Settings").arg(m_activePort)));
}

void WhisperEngine::fallBackToCpu(const QString& reason)
{
    m_onCpu = true;
    Log::log(QStringLiteral("engine: the GPU build failed on its GPU (") + reason
             + QStringLiteral(") — starting it on the processor"));
    emit fellBackToCpu(reason);
    m_restartPending = true;
    setState(State::failed(tr("whisper-server could not use the graphics card — starting it on the processor…")));
    m_clock.singleShot(kRestartDelays[0], this, [this] {
        if (m_state.kind() == State::Kind::failed && m_restartPending)
            start();
    });
}

void WhisperEngine::handleUnexpectedExit(int status)
{
    if (m_state.kind() == State::Kind::stopped)
        return;
    // A GPU build that ends while it loads: its device may not run it.
    if (m_state.kind() == State::Kind::starting && m_features.gpuBuild && m_features.noGpu && !m_onCpu) {
        Log::log(QStringLiteral("engine: whisper-server exited while loading (status ") + QString::number(status)
                 + QStringLiteral(")"));
        releaseProcess();
        fallBackToCpu(tr("it ended with status %1 while loading the model").arg(status));
        return;
    }
    const qint64 now = m_clock.monotonicMs();
    if (m_lastCrashAtMs && now - *m_lastCrashAtMs < kCrashWindowMs)
        ++m_consecutiveCrashes;
    else
        m_consecutiveCrashes = 1;
    m_lastCrashAtMs = now;
    Log::log(QStringLiteral("engine: whisper-server exited unexpectedly (status ") + QString::number(status)
             + QStringLiteral(", crash ") + QString::number(m_consecutiveCrashes) + QStringLiteral(" in window)"));

    // Never given up: a server that anyone on this computer can make crash
    // (a /load of a file that is no model) must not switch dictation off.
    // The pauses grow, so one that cannot run costs little.
    const auto step = std::min<std::size_t>(std::size_t(m_consecutiveCrashes), std::size(kRestartDelays)) - 1;
    const std::chrono::milliseconds delay = kRestartDelays[step];
    if (m_consecutiveCrashes == 1)
        m_keepsCrashingTold = false;
    if (m_consecutiveCrashes >= kKeepsCrashingFrom && !m_keepsCrashingTold) {
        m_keepsCrashingTold = true;
        Log::log(QStringLiteral("engine: whisper-server keeps crashing — restarting it with growing pauses, up to "
                                "every %1 s; see %2")
                     .arg(kRestartDelays[std::size(kRestartDelays) - 1].count() / 1000)
                     .arg(Paths::withTilde(serverLogPath())));
    }
    m_restartPending = true;
    setState(State::failed(m_keepsCrashingTold ? PlatformTexts::serverKeepsCrashing(Paths::withTilde(serverLogPath()))
                                               : tr("whisper-server crashed — restarting…")));
    m_clock.singleShot(delay, this, [this] {
        if (m_state.kind() == State::Kind::failed && m_restartPending)
            start();
    });
}

void WhisperEngine::unloadIfIdle()
{
    const qint64 minutes = m_store.config().idleUnloadMinutes;
    // A request being computed is activity too: the server is never ended under it.
    if (minutes < 1 || m_state.kind() != State::Kind::ready || m_requestsInFlight > 0
        || m_clock.monotonicMs() - m_lastActivityMs <= minutes * 60'000) {
        tryFlashAttentionIfIdle();
        return;
    }
    Log::log(QStringLiteral("engine: idle for ") + QString::number(minutes)
             + QStringLiteral("m — unloading model to free memory"));
    releaseProcess();
    setState(State::idle());
}

void WhisperEngine::recordFlashAttention(const QString& model, qint64 ms)
{
    // A time the clock could not tell from nothing says nothing; each
    // setting is timed once, so the choice cannot swing back and forth.
    if (!m_launchFlashAttention || ms <= 0)
        return;
    const QString key = FlashAttentionTrials::keyFor(m_executable, model, m_launchThreads);
    if (FlashAttentionTrials::measured(key, *m_launchFlashAttention))
        return;
    FlashAttentionTrials::record(key, *m_launchFlashAttention, ms);
    Log::log(QStringLiteral("engine: flash attention ")
             + (*m_launchFlashAttention ? QStringLiteral("on") : QStringLiteral("off"))
             + QStringLiteral(" timed for this model: ") + QString::number(ms) + QStringLiteral(" ms"));
}

void WhisperEngine::tryFlashAttentionIfIdle()
{
    // Only between dictations: a minute without any, nothing being computed
    // or waiting, and the model of the settings loaded.
    if (m_state.kind() != State::Kind::ready || !m_launchFlashAttention || m_requestsInFlight > 0
        || m_waitingRequests > 0 || m_loadedModel != m_store.config().modelPath
        || m_clock.monotonicMs() - m_lastActivityMs < std::chrono::milliseconds(kIdleCheckInterval).count())
        return;
    const QString key = FlashAttentionTrials::keyFor(m_executable, m_loadedModel, m_launchThreads);
    const std::optional<bool> untried = FlashAttentionTrials::untried(key);
    const bool anyMeasured = FlashAttentionTrials::measured(key, true) || FlashAttentionTrials::measured(key, false);
    if (!anyMeasured)
        return;
    const bool wanted = untried.value_or(FlashAttentionTrials::setting(key));
    if (wanted == *m_launchFlashAttention)
        return;
    Log::log(QStringLiteral("engine: launching whisper-server again with flash attention ")
             + (wanted ? QStringLiteral("on") : QStringLiteral("off"))
             + (untried ? QStringLiteral(" to time it") : QStringLiteral(", measured faster here")));
    m_flashAttentionTrial = untried.has_value();
    releaseProcess();
    m_state = State::stopped();
    start();
}

// ---------------------------------------------------------------------------
// Transcription

void WhisperEngine::transcribe(AudioClip clip, TranscriptionRequest request, TranscriptionCompletion completion)
{
    noteActivity();
    const qint64 now = m_clock.monotonicMs();
    switch (m_state.kind()) {
    case State::Kind::ready:
        performTranscription(clip, request, std::move(completion));
        return;
    case State::Kind::starting:
        ++m_waitingRequests;
        waitThenTranscribe(clip, request, now + kReadinessLimit.count(), std::move(completion));
        return;
    case State::Kind::idle:
        ++m_waitingRequests;
        start();
        waitThenTranscribe(clip, request, m_clock.monotonicMs() + kReadinessLimit.count(), std::move(completion));
        return;
    case State::Kind::failed:
        if (isRestarting()) {
            ++m_waitingRequests;
            waitThenTranscribe(clip, request, now + kReadinessLimit.count(), std::move(completion));
            return;
        }
        [[fallthrough]];
    case State::Kind::stopped:
        completion(TranscriptionResult::failure(Error::sayvane(10, tr("Transcription engine is not ready yet."))));
        return;
    }
}

void WhisperEngine::waitThenTranscribe(AudioClip clip, TranscriptionRequest request, qint64 deadlineMs,
                                       TranscriptionCompletion completion)
{
    m_clock.singleShot(kWaitStep, this, [this, clip, request, deadlineMs, completion] {
        const bool waiting =
            m_state.kind() == State::Kind::starting || m_state.kind() == State::Kind::idle || isRestarting();
        const bool aborted = request.abort && request.abort->isAborted();
        if (waiting && !aborted && m_clock.monotonicMs() < deadlineMs) {
            waitThenTranscribe(clip, request, deadlineMs, completion);
            return;
        }
        --m_waitingRequests;
        if (aborted)
            completion(TranscriptionResult::failure(Error::sayvane(15, tr("The request was cancelled."))));
        else if (m_state.kind() == State::Kind::ready)
            performTranscription(clip, request, completion);
        else if (waiting)
            completion(TranscriptionResult::failure(Error::sayvane(12, tr("The model took too long to load."))));
        else
            completion(TranscriptionResult::failure(Error::sayvane(10, tr("Transcription engine is not ready."))));
    });
}

QList<std::pair<QString, QString>>
WhisperEngine::inferenceFields(const Config& config, const TranscriptionRequest& request, size_t sampleCount)
{
    // Every field the answer depends on goes with every request: older
    // servers keep a field from one request to the next (even a failed one's).
    const int audioContext = config.fasterShortDictations ? EngineTuning::audioContext(sampleCount) : 0;
    return {
        {QStringLiteral("response_format"), QStringLiteral("verbose_json")},
        // Greedy decoding from 0, raised on a decoder failure as whisper does.
        {QStringLiteral("temperature"), QStringLiteral("0.0")},
        {QStringLiteral("temperature_inc"), QStringLiteral("0.2")},
        {QStringLiteral("language"), request.language},
        {QStringLiteral("prompt"), request.prompt},
        {QStringLiteral("no_context"), QStringLiteral("true")},
        {QStringLiteral("no_language_probabilities"), QStringLiteral("true")},
        // 0 is the whole 30 s window.
        {QStringLiteral("audio_ctx"), QString::number(audioContext)},
    };
}

void WhisperEngine::performTranscription(const AudioClip& clip, const TranscriptionRequest& request,
                                         TranscriptionCompletion completion)
{
    const QByteArray& wav = clip.wav();
    const Config config = m_store.config();

    MultipartForm form;
    for (const auto& [name, value] : inferenceFields(config, request, clip.sampleCount()))
        form.addField(name, value);
    form.addFile(QStringLiteral("file"), QStringLiteral("audio.wav"), "audio/wav", wav);

    // A local server computes before it answers, and sends nothing meanwhile:
    // the stall limit is the whole limit.
    const std::chrono::milliseconds limit = inferenceLimit(clip.sampleCount());
    const HttpLimits limits{limit, limit, kMaxAnswerBytes};
    ++m_requestsInFlight;
    const qint64 sentMs = m_clock.monotonicMs();
    const bool quiet = SilenceEvidence::isQuiet(clip);
    m_http->post(
        routeURL(QStringLiteral("/inference")), {{"Content-Type", form.contentType()}}, form.finished(), limits,
        [this, limit, sentMs, quiet, completion = std::move(completion)](const HttpAnswer& answer) {
            --m_requestsInFlight;
            noteActivity();
            TranscriptionResult result = readInferenceAnswer(answer, limit, quiet);
            result.setEngineMs(m_clock.monotonicMs() - sentMs);
            completion(result);
        },
        request.abort);
}

void WhisperEngine::loadModel(const QString& modelPath, std::function<void(std::optional<Error>)> done)
{
    if (m_state.kind() != State::Kind::ready) {
        done(Error::sayvane(10, tr("Transcription engine is not ready.")));
        return;
    }
    MultipartForm form;
    form.addField(QStringLiteral("model"), modelPath);
    // Loading reads the whole model file: allow it the time a launch gets.
    const HttpLimits limits{kReadinessLimit, kReadinessLimit, kPollBufferBytes};
    const quint64 launch = m_launch;
    ++m_requestsInFlight;
    m_http->post(routeURL(QStringLiteral("/load")), {{"Content-Type", form.contentType()}}, form.finished(), limits,
                 [this, modelPath, launch, done = std::move(done)](const HttpAnswer& answer) {
                     --m_requestsInFlight;
                     noteActivity();
                     std::optional<Error> error;
                     const QJsonDocument json = QJsonDocument::fromJson(answer.body);
                     const std::optional<QString> reported =
                         json.isObject() ? InferenceAnswer::error(json.object()) : std::nullopt;
                     if (answer.transportError || answer.cut != HttpAnswer::Cut::none)
                         error = Error::sayvane(
                             14, tr("whisper-server could not load %1.").arg(QFileInfo(modelPath).fileName()));
                     else if (!answer.isSuccess() || reported)
                         error = Error::sayvane(
                             14,
                             tr("whisper-server could not load %1: %2")
                                 .arg(QFileInfo(modelPath).fileName(), reported.value_or(answer.serviceMessage())));
                     if (!error && launch == m_launch) {
                         m_loadedModel = modelPath;
                         Log::log(QStringLiteral("engine: loaded ") + Paths::withTilde(modelPath));
                         warmUp();
                     }
                     done(error);
                 });
}

void WhisperEngine::warmUp()
{
    // The first computation after a load pays for setting up the engine's
    // buffers; one silent second now keeps that cost away from the user.
    const quint64 launch = m_launch;
    const QString model = m_loadedModel;
    const AudioClip silence(std::vector<float>(static_cast<size_t>(kTargetSampleRate), 0.0f));
    performTranscription(silence, TranscriptionRequest::of(m_store.config()),
                         [this, launch, model](const TranscriptionResult& result) {
                             if (launch != m_launch || model != m_loadedModel || !result.engineMs())
                                 return;
                             if (!result.isSuccess()) {
                                 Log::log(QStringLiteral("engine: warm-up failed — ") + result.error().message);
                                 return;
                             }
                             m_warmUpMs = *result.engineMs();
                             Log::log(QStringLiteral("engine: warm-up transcription of 1 s took ")
                                      + QString::number(m_warmUpMs) + QStringLiteral(" ms"));
                             recordFlashAttention(model, m_warmUpMs);
                             emit warmedUp(model, m_warmUpMs);
                         });
}

TranscriptionResult WhisperEngine::readInferenceAnswer(const HttpAnswer& answer, std::chrono::milliseconds limit,
                                                       bool quietRecording)
{
    auto fail = [](int code, const QString& message) {
        return TranscriptionResult::failure(Error::sayvane(code, message));
    };
    switch (answer.cut) {
    case HttpAnswer::Cut::none:
        break;
    case HttpAnswer::Cut::deadline:
    case HttpAnswer::Cut::stall:
        return fail(13, tr("The transcription took longer than %1 seconds.").arg(HttpLimits::wholeSeconds(limit)));
    case HttpAnswer::Cut::tooLarge:
        return fail(11, tr("whisper-server sent an answer larger than %1 MB.").arg(kMaxAnswerBytes >> 20));
    }
    if (answer.transportError)
        return TranscriptionResult::failure(*answer.transportError);
    if (answer.isRedirect())
        return fail(11,
                    tr("whisper-server redirected the request to %1; it was not sent there.")
                        .arg(answer.redirectTarget.toDisplayString(QUrl::RemoveUserInfo)));
    // The status comes first: an error answer is a failure whatever its body holds.
    if (!answer.isSuccess()) {
        const QString message = answer.serviceMessage();
        return fail(11,
                    message.isEmpty() ? tr("whisper-server failed (HTTP %1).").arg(answer.status)
                                      : tr("whisper-server failed (HTTP %1): %2").arg(answer.status).arg(message));
    }
    const QJsonDocument json = QJsonDocument::fromJson(answer.body);
    if (!json.isObject())
        return fail(11, tr("Unexpected response from whisper-server."));
    // Some releases report errors with status 200.
    if (const std::optional<QString> error = InferenceAnswer::error(json.object()))
        return fail(11, error->isEmpty() ? tr("whisper-server failed.") : tr("whisper-server failed: %1").arg(*error));
    const std::optional<QString> text = InferenceAnswer::transcript(json.object());
    if (!text)
        return fail(11, tr("Unexpected response from whisper-server."));
    return TranscriptionResult::success(
        cleanTranscript(*text, quietRecording || SilenceEvidence::engineDoubts(json.object())));
}

QString WhisperEngine::cleanTranscript(const QString& text, bool silenceLikely)
{
    return TranscriptCleaner::cleanTranscript(text, silenceLikely);
}

}  // namespace sayvane
