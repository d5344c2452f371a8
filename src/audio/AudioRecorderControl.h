#pragma once

#include "audio/RecorderControl.h"

#include <memory>

namespace sayvane {

class AudioBackend;
class AudioRecorder;

// The shell's recorder: an AudioRecorder on the platform's audio backend.
class AudioRecorderControl final : public RecorderControl {
public:
    explicit AudioRecorderControl(std::shared_ptr<AudioBackend> backend);
    ~AudioRecorderControl() override;

    std::optional<Error> start() override;
    std::vector<float> stop() override;
    void finish(double tailSeconds, std::function<void(RecordedAudio)> done) override;
    void setKeepReady(bool on) override;
    std::vector<float> samplesSince(std::size_t from) const override;
    float currentLevel() const override;
    float sessionPeak() const override;
    std::optional<QString> defaultInputDeviceName() override;
    void startDeviceChangeMonitoring(std::function<void()> onInputDeviceChanged) override;
    QList<AudioSource> sources() override;
    void setPreferredSource(const QString& source) override;
    bool preferredSourceMissing() const override;
    void setCaptureLostHandler(std::function<void()> onCaptureLost) override;

private:
    std::unique_ptr<AudioRecorder> m_recorder;
};

}  // namespace sayvane
