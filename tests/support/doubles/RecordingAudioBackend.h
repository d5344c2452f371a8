#pragma once

#include "audio/AudioBackend.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace sayvane {

// An audio system without a sound server, for tests: the default device is
// whatever the test sets, buffers are delivered when the test hands them
// over, and every call the recorder makes is written down.
class RecordingAudioBackend : public AudioBackend {
public:
    struct Device {
        QString id;
        QString name;
        InputFormat format;
    };

    RecordingAudioBackend();
    ~RecordingAudioBackend() override;

    // Sets (or removes, with nothing) the default input device. Watchers are
    // told, on the calling thread, when the device's id changed.
    void setDefaultDevice(std::optional<Device> device);
    // The error the next capture's start() fails with (nothing: it succeeds).
    void setStartError(std::optional<Error> error);

    // Hands a buffer to the running capture's handler on the calling thread
    // (any thread). Returns false when no capture runs.
    bool deliver(const InputBuffer& buffer);
    // Reports the running capture's device as lost, on the calling thread;
    // from then on the capture's isLost() says so.
    bool loseDevice();
    // Frames the device holds for the running capture and has not
    // delivered yet (what capturedFrames() adds to the frames delivered);
    // each delivery takes its frames off this count.
    void setFramesInFlight(std::uint64_t frames);

    bool isCapturing() const;
    // "createSession", "start <id> <rate> <channels>", "stop", "watch", "unwatch".
    QStringList calls() const;
    void clearCalls();

    BackendInfo backendInfo() const override { return {QStringLiteral("recording"), {}}; }
    std::unique_ptr<CaptureSession> createSession() override;
    std::optional<QString> defaultSourceId() override;
    std::optional<QString> defaultInputDeviceName() override;
    std::unique_ptr<DeviceWatch> watchDefaultInput(std::function<void()> onChanged) override;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace sayvane
