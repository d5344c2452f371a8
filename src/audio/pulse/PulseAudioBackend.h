#pragma once

#include "audio/AudioBackend.h"

#include <memory>

namespace sayvane::pulse {

class PulseConnection;

// The audio system through libpulse (PulseAudio, or PipeWire's pulse
// server). One client connection is made on first use and kept for every
// capture and lookup, so a dictation starts without connecting first; a
// connection that the server has dropped (a restart) is made again at the
// next use. The device watch keeps a connection of its own.
class PulseAudioBackend : public AudioBackend {
public:
    PulseAudioBackend();
    ~PulseAudioBackend() override;

    BackendInfo backendInfo() const override { return {QStringLiteral("pulse"), {}}; }
    std::unique_ptr<CaptureSession> createSession() override;
    std::optional<QString> defaultSourceId() override;
    std::optional<QString> defaultInputDeviceName() override;
    std::unique_ptr<DeviceWatch> watchDefaultInput(std::function<void()> onChanged) override;
    QList<AudioSource> sources() override;
    std::unique_ptr<CaptureSession> createSessionOn(const QString& source) override;

    // How many client connections this backend has made so far.
    int connectionsMade() const { return m_connectionsMade; }

private:
    // The kept connection, made again when it is gone or broken.
    std::shared_ptr<PulseConnection> connection();

    std::shared_ptr<PulseConnection> m_connection;
    int m_connectionsMade = 0;
};

}  // namespace sayvane::pulse
