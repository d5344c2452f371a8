#include "app/WhisperEngineControl.h"

#include "transcription/WhisperEngine.h"

namespace sayvane {

WhisperEngineControl::WhisperEngineControl(ConfigStore& store)
    : m_engine(std::make_unique<WhisperEngine>(store))
{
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

void WhisperEngineControl::start()
{
    m_engine->start();
}

void WhisperEngineControl::stop()
{
    m_engine->stop();
}

void WhisperEngineControl::shutdown()
{
    m_engine->shutdown(std::chrono::milliseconds(800));
}

EngineControl::Result WhisperEngineControl::toResult(const TranscriptionResult& result)
{
    if (result.isSuccess())
        return {std::nullopt, result.text()};
    return {result.error(), QString()};
}

void WhisperEngineControl::transcribe(const std::vector<float>& samples, Completion completion)
{
    m_engine->transcribe(samples, [completion = std::move(completion)](const TranscriptionResult& result) {
        if (completion)
            completion(toResult(result));
    });
}

void WhisperEngineControl::setOnStateChange(std::function<void()> onChange)
{
    m_engine->setOnStateChange([onChange = std::move(onChange)](const WhisperEngine::State&) {
        if (onChange)
            onChange();
    });
}

QObject* WhisperEngineControl::object()
{
    return m_engine.get();
}

}  // namespace sayvane
