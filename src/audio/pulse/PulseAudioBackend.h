#pragma once

#include "audio/AudioBackend.h"

namespace sayvane::pulse {

// The audio system through libpulse (PulseAudio, or PipeWire's pulse
// server). Every capture and every lookup opens its own short connection,
// so a restarted server is simply found again.
class PulseAudioBackend : public AudioBackend {
public:
    BackendInfo backendInfo() const override { return {QStringLiteral("pulse"), {}}; }
    std::unique_ptr<CaptureSession> createSession() override;
    std::optional<QString> defaultSourceId() override;
    std::optional<QString> defaultInputDeviceName() override;
    std::unique_ptr<DeviceWatch> watchDefaultInput(std::function<void()> onChanged) override;
    QList<AudioSource> sources() override;
    std::unique_ptr<CaptureSession> createSessionOn(const QString& source) override;
};

}  // namespace sayvane::pulse
