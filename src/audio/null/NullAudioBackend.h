#pragma once

#include "audio/AudioBackend.h"

namespace sayvane {

// An audio system with no input device: captures never find a format (the
// recorder reports "no input device"), and the default device never
// changes. Carries the reason there is no real one.
class NullAudioBackend final : public AudioBackend {
public:
    explicit NullAudioBackend(QString reason) : m_reason(std::move(reason)) {}

    BackendInfo backendInfo() const override { return {QStringLiteral("none"), m_reason}; }
    std::unique_ptr<CaptureSession> createSession() override;
    std::optional<QString> defaultSourceId() override { return std::nullopt; }
    std::optional<QString> defaultInputDeviceName() override { return std::nullopt; }
    std::unique_ptr<DeviceWatch> watchDefaultInput(std::function<void()>) override;

private:
    QString m_reason;
};

}  // namespace sayvane
