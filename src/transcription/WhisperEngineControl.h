#pragma once

#include "transcription/EngineControl.h"

#include <memory>

namespace sayvane {

class ConfigStore;
class TranscriptionResult;
class WhisperEngine;

// The shell's engine, backed by the WhisperEngine supervisor.
class WhisperEngineControl final : public EngineControl {
public:
    explicit WhisperEngineControl(ConfigStore& store);
    // Wraps an engine made by someone else (tests), which must outlive this.
    explicit WhisperEngineControl(WhisperEngine& engine);
    ~WhisperEngineControl() override;

    State state() const override;
    QString stateText() const override;
    bool isRestarting() const override;
    QString deviceText() const override;
    QStringList gpuDevices() const override;
    void start() override;
    void stop() override;
    void shutdown() override;
    void transcribe(const AudioClip& clip, const TranscriptionRequest& request, Completion completion) override;
    bool loadModel(const QString& modelPath, std::function<void(std::optional<Error>)> done) override;

    WhisperEngine& engine() { return *m_engine; }

    // The shell's form of an engine result.
    static Result toResult(const TranscriptionResult& result);

private:
    void forwardStateChanges();

    std::unique_ptr<WhisperEngine> m_owned;
    WhisperEngine* m_engine;
};

}  // namespace sayvane
