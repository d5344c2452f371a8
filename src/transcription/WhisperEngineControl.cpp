#include "transcription/WhisperEngineControl.h"

#include "transcription/WhisperEngine.h"

#include "config/Log.h"
#include "transcription/EngineDevice.h"

#include <QFile>

namespace sayvane {

WhisperEngineControl::WhisperEngineControl(ConfigStore& store)
    : m_owned(std::make_unique<WhisperEngine>(store)), m_engine(m_owned.get())
{
    forwardStateChanges();
}

WhisperEngineControl::WhisperEngineControl(WhisperEngine& engine) : m_engine(&engine) { forwardStateChanges(); }

void WhisperEngineControl::forwardStateChanges()
{
    connect(m_engine, &WhisperEngine::stateChanged, this, [this] { emit stateChanged(); });
    connect(m_engine, &WhisperEngine::warmedUp, this, &EngineControl::modelTimed);
    connect(m_engine, &WhisperEngine::fellBackToCpu, this, &EngineControl::fellBackToCpu);
}

bool WhisperEngineControl::loadModel(const QString& modelPath, std::function<void(std::optional<Error>)> done)
{
    m_engine->loadModel(modelPath, std::move(done));
    return true;
}

QString WhisperEngineControl::stateText() const { return m_engine->state().displayText(); }

bool WhisperEngineControl::isRestarting() const { return m_engine->isRestarting(); }

namespace {

// The server says at its model's load what it computes on; its log is a few
// kilobytes by then.
std::optional<EngineDevice> deviceOf(const WhisperEngine& engine)
{
    if (engine.state().kind() != WhisperEngine::State::Kind::ready)
        return std::nullopt;
    QFile log(Log::dir() + QStringLiteral("/whisper-server.log"));
    if (!log.open(QIODevice::ReadOnly))
        return std::nullopt;
    return EngineDevice::fromLog(QString::fromUtf8(log.read(1 << 20)));
}

}  // namespace

QString WhisperEngineControl::deviceText() const
{
    const std::optional<EngineDevice> device = deviceOf(*m_engine);
    return device ? device->text() : QString();
}

QStringList WhisperEngineControl::gpuDevices() const
{
    const std::optional<EngineDevice> device = deviceOf(*m_engine);
    return device ? device->found : QStringList();
}

WhisperEngineControl::~WhisperEngineControl() = default;

EngineControl::State WhisperEngineControl::state() const
{
    switch (m_engine->state().kind()) {
    case WhisperEngine::State::Kind::failed:
        return State::failed;
    case WhisperEngine::State::Kind::stopped:
        return State::stopped;
    case WhisperEngine::State::Kind::starting:
        return State::starting;
    case WhisperEngine::State::Kind::ready:
        return State::ready;
    case WhisperEngine::State::Kind::idle:
        return State::idle;
    }
    return State::stopped;
}

void WhisperEngineControl::start() { m_engine->start(); }

void WhisperEngineControl::stop() { m_engine->stop(); }

void WhisperEngineControl::shutdown() { m_engine->shutdown(std::chrono::milliseconds(800)); }

EngineControl::Result WhisperEngineControl::toResult(const TranscriptionResult& result)
{
    Result r =
        result.isSuccess() ? Result{std::nullopt, result.text()} : Result{result.error(), QString(), result.isOutage()};
    r.partial = result.isPartial();
    r.engineMs = result.engineMs();
    return r;
}

void WhisperEngineControl::transcribe(const AudioClip& clip, const TranscriptionRequest& request, Completion completion)
{
    m_engine->transcribe(clip, request, [completion = std::move(completion)](const TranscriptionResult& result) {
        if (completion)
            completion(toResult(result));
    });
}

}  // namespace sayvane
