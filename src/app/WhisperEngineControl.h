#pragma once

#include "app/EngineControl.h"

#include <memory>

namespace sayvane {

class ConfigStore;
class TranscriptionResult;
class WhisperEngine;

// The shell's engine, backed by the WhisperEngine supervisor.
class WhisperEngineControl final : public EngineControl {
public:
    explicit WhisperEngineControl(ConfigStore& store);
    ~WhisperEngineControl() override;

    State state() const override;
    void start() override;
    void stop() override;
    void shutdown() override;
    void transcribe(const std::vector<float>& samples, Completion completion) override;
    void setOnStateChange(std::function<void()> onChange) override;
    QObject* object() override;

    WhisperEngine& engine() { return *m_engine; }

    // The shell's form of an engine result.
    static Result toResult(const TranscriptionResult& result);

private:
    std::unique_ptr<WhisperEngine> m_engine;
};

}  // namespace sayvane
