#pragma once

#include "audio/AudioBackend.h"

namespace sayvane {

// An audio system with no input device: captures never find a format (the
// recorder reports "no input device"), and the default device never
// changes. Carries the reason there is no real one.
class NullAudioBackend final : public NullBackend<AudioBackend> {
public:
    using NullBackend::NullBackend;

    std::unique_ptr<CaptureSession> createSession() override;
    std::optional<QString> defaultSourceId() override { return std::nullopt; }
    std::optional<QString> defaultInputDeviceName() override { return std::nullopt; }
    std::unique_ptr<DeviceWatch> watchDefaultInput(std::function<void()>) override;
};

}  // namespace sayvane
