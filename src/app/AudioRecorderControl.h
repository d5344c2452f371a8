#pragma once

#include "app/RecorderControl.h"

#include <memory>

namespace sayvane {

class AudioRecorder;

// The shell's recorder, backed by the libpulse AudioRecorder.
class AudioRecorderControl final : public RecorderControl {
public:
    AudioRecorderControl();
    ~AudioRecorderControl() override;

    std::optional<Error> start() override;
    std::vector<float> stop() override;
    float currentLevel() const override;
    float sessionPeak() const override;
    std::optional<QString> defaultInputDeviceName() override;
    void startDeviceChangeMonitoring(std::function<void()> onInputDeviceChanged) override;
    bool permissionUndetermined() override;
    void requestPermission(std::function<void(bool)> completion) override;
    bool permissionAuthorized() override;

private:
    std::unique_ptr<AudioRecorder> m_recorder;
};

}  // namespace sayvane
