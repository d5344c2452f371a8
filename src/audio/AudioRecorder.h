#pragma once

#include "audio/AudioBackend.h"
#include "audio/SampleBuffer.h"
#include "audio/SampleConverter.h"
#include "core/Error.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace sayvane {

// Captures the default input device while a dictation runs and turns it
// into 32-bit float samples, mono, 16 kHz. Keeps a live level for the meter
// and the loudest sample of the recording, reports changes of the default
// input device, and names that device. One instance, owned by the
// application; everything but the buffer processing runs on the main thread.
class AudioRecorder : public QObject {
    Q_OBJECT

public:
    enum class MicrophoneAuthorization { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

    explicit AudioRecorder(std::shared_ptr<AudioBackend> backend, QObject* parent = nullptr);
    ~AudioRecorder() override;

    // Begins a recording on the current default input device. Fails with
    // "Sayvane" error 1 (no input device) or 2 (no target format), or with the
    // platform's own error when the capture cannot start. Does nothing while
    // a recording runs.
    std::optional<Error> start();
    // Ends the recording and returns a copy of all its samples (empty when
    // nothing was recording).
    std::vector<float> stop();

    bool isRecording() const { return m_isRecording; }
    // Live peak level: min(buffer peak x 3, 1); 0 when not recording.
    float currentLevel() const { return m_currentLevel.load(std::memory_order_relaxed); }
    // Largest absolute sample since the last start().
    float sessionPeak() const { return m_sessionPeak.load(std::memory_order_relaxed); }

    // Samples gathered so far in the current or last recording (any thread).
    std::size_t sampleCount() const;

    // Starts reporting default-input changes through onInputDeviceChanged.
    // Each call adds one more watch, kept for the recorder's life.
    void startDeviceChangeMonitoring();
    // Called on the main thread after the default input device changed, and
    // when the device of the running recording is removed or suspended.
    std::function<void()> onInputDeviceChanged;

    // The source the next recordings are made from (an AudioSource id);
    // empty for the default input device.
    void setPreferredSource(const QString& source) { m_preferredSource = source; }
    // True when the last start() wanted a source the sound server no longer
    // has, and recorded from the default input device instead.
    bool preferredSourceMissing() const { return m_preferredSourceMissing; }

    // Display name of the default input device, or nothing.
    std::optional<QString> defaultInputDeviceName() const { return m_backend->defaultInputDeviceName(); }
    AudioBackend& backend() const { return *m_backend; }

    // Linux desktops have no per-application microphone consent: always
    // authorized, and a request completes with true on the next turn of the
    // main loop.
    static MicrophoneAuthorization authorizationStatus();
    static void requestPermission(std::function<void(bool granted)> completion);

    // The WAV file image of 16 kHz mono samples.
    static QByteArray wavData(std::span<const float> samples);

    static constexpr int kErrorNoInputDevice = 1;
    static constexpr int kErrorNoTargetFormat = 2;

private:
    void processBuffer(const InputBuffer& buffer);  // capture thread
    void handleLost(int generation);                // main thread
    void notifyDeviceChanged();                     // main thread

    std::shared_ptr<AudioBackend> m_backend;
    std::unique_ptr<CaptureSession> m_session;  // "the engine"; new at every start
    std::unique_ptr<SampleConverter> m_converter;
    std::vector<std::unique_ptr<DeviceWatch>> m_watches;

    // Guards m_samples ("sayvane.audio.samples"); held only for short
    // clear, append and copy steps.
    mutable std::mutex m_samplesLock;
    SampleBuffer m_samples;
    std::vector<float> m_chunk;  // capture thread only

    bool m_isRecording = false;
    QString m_preferredSource;
    bool m_preferredSourceMissing = false;
    int m_generation = 0;
    bool m_lossReported = false;
    std::atomic<float> m_currentLevel{0.0f};
    std::atomic<float> m_sessionPeak{0.0f};
};

}  // namespace sayvane
