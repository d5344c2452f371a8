#pragma once

#include "audio/AudioBackend.h"
#include "audio/FrameRing.h"
#include "audio/SampleBuffer.h"
#include "audio/SampleConverter.h"
#include "core/Error.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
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
//
// Nothing captured between start() and the end of a recording is lost: the
// capture hands on every fragment as it arrives, finish() waits for what the
// sound server and the device still hold, and the resampler's own delay is
// flushed at the end. With the microphone kept ready the capture stays open
// between recordings and a recording begins with the latest kReadySeconds of
// sound before start().
class AudioRecorder : public QObject {
    Q_OBJECT

public:
    using FinishHandler = std::function<void(RecordedAudio)>;

    // How much sound the ready microphone keeps from before a recording.
    static constexpr double kReadySeconds = 0.3;
    // How long finish() waits beyond the time the awaited sound should take
    // to arrive, for a device that has stopped delivering.
    static constexpr std::chrono::milliseconds kFinishMargin{250};
    // Pause before the ready microphone tries again to open a capture.
    static constexpr std::chrono::milliseconds kReopenDelay{1000};

    explicit AudioRecorder(std::shared_ptr<AudioBackend> backend, QObject* parent = nullptr);
    ~AudioRecorder() override;

    // Begins a recording on the current default input device. Fails with
    // "Sayvane" error 1 (no input device) or 2 (no target format), or with the
    // platform's own error when the capture cannot start. Does nothing while
    // a recording runs; while an earlier recording is still finishing, that
    // one ends at once (its handler runs first) and the new one takes over
    // the sound from there.
    std::optional<Error> start();
    // Ends the recording now and returns a copy of all its samples (empty
    // when nothing was recording).
    std::vector<float> stop();
    // Ends the recording once everything captured up to this call, and
    // `tailSeconds` of sound after it, has arrived (or when the device
    // delivers nothing for longer than that should take). `done` runs on the
    // main thread, before finish() returns when nothing is left to wait for.
    // Without a recording `done` gets an empty one at once.
    void finish(double tailSeconds, FinishHandler done);

    // True from start() until the recording has ended (also while finishing).
    bool isRecording() const { return m_isRecording; }
    bool isFinishing() const { return bool(m_finishHandler); }
    // Live peak level: min(buffer peak x 3, 1); 0 when not recording.
    float currentLevel() const { return m_currentLevel.load(std::memory_order_relaxed); }
    // Largest absolute sample since the last start().
    float sessionPeak() const { return m_sessionPeak.load(std::memory_order_relaxed); }

    // Samples gathered so far in the current or last recording (any thread).
    std::size_t sampleCount() const;
    // A copy of the current recording's samples from index `from` on, as
    // far as they have arrived (any thread; the lock is held for the copy).
    std::vector<float> samplesSince(std::size_t from) const;

    // Keeps a capture of the input device open between recordings (the
    // chosen source, else the default, followed when either changes), so
    // that the next recording needs no new capture and begins with the
    // sound before it.
    void setKeepReady(bool on);
    // Whether a capture is open now (a recording's or the ready microphone's).
    bool captureIsOpen() const { return m_session != nullptr; }

    // Starts reporting default-input changes through onInputDeviceChanged.
    // Each call adds one more watch, kept for the recorder's life.
    void startDeviceChangeMonitoring();
    // Called on the main thread after the default input device changed.
    std::function<void()> onInputDeviceChanged;
    // Called on the main thread, once per recording, when the device of the
    // running recording goes away or the sound server is lost. Nothing more
    // can come: the recording keeps what was captured, and finish() hands it
    // over at once. Next time a fresh capture is made on the chosen source,
    // or the default.
    std::function<void()> onCaptureLost;

    // The source the next recordings are made from (an AudioSource id);
    // empty for the default input device.
    void setPreferredSource(const QString& source);
    // True when the last start() wanted a source the sound server no longer
    // has, and recorded from the default input device instead.
    bool preferredSourceMissing() const { return m_preferredSourceMissing; }

    // Display name of the default input device, or nothing.
    std::optional<QString> defaultInputDeviceName() const { return m_backend->defaultInputDeviceName(); }
    AudioBackend& backend() const { return *m_backend; }

    // The WAV file image of 16 kHz mono samples.
    static QByteArray wavData(std::span<const float> samples);

    static constexpr int kErrorNoInputDevice = 1;
    static constexpr int kErrorNoTargetFormat = 2;

private:
    static constexpr std::uint64_t kNoEnd = std::numeric_limits<std::uint64_t>::max();

    void processBuffer(const InputBuffer& buffer);  // capture thread
    void takeFrames(const InputBuffer& buffer);     // m_lock held
    void handleLost(int generation);                // main thread
    void reportCaptureLost();                       // main thread
    void notifyDeviceChanged();                     // main thread

    // An open capture on the chosen source (or the current default input
    // device), or the reason there cannot be one.
    std::optional<Error> openCapture();
    void closeCapture();
    // Ends the recording: the resampler is flushed and the samples copied.
    // The capture closes unless the microphone is kept ready or
    // `keepCapture` says a new recording follows on at once.
    RecordedAudio endRecording(bool keepCapture = false);
    void completeFinish(int take);
    // The ready microphone's capture, opened (again) when it should be.
    void refreshReady();

    std::shared_ptr<AudioBackend> m_backend;
    std::unique_ptr<CaptureSession> m_session;  // "the engine"
    std::vector<std::unique_ptr<DeviceWatch>> m_watches;

    bool m_isRecording = false;
    bool m_keepReady = false;
    bool m_sessionLost = false;
    int m_generation = 0;  // of the open capture
    QString m_preferredSource;
    bool m_preferredSourceMissing = false;
    bool m_lossReported = false;
    FinishHandler m_finishHandler;
    QTimer m_finishDeadline;
    QTimer m_reopenTimer;
    std::atomic<float> m_currentLevel{0.0f};
    std::atomic<float> m_sessionPeak{0.0f};

    // Shared with the capture thread ("sayvane.audio.samples"); held only
    // for short steps.
    mutable std::mutex m_lock;
    InputFormat m_format;              // of the open capture
    std::uint64_t m_received = 0;      // frames it has delivered
    bool m_keepRing = false;           // the ready microphone keeps ...
    FrameRing m_ring;                  // ... the newest frames here
    int m_take = 0;                    // tells recordings apart
    bool m_taking = false;             // the recording takes the frames that arrive ...
    std::uint64_t m_takeEnd = kNoEnd;  // ... up to this one (once finishing)
    bool m_endPosted = false;
    std::uint64_t m_lastTakeEnd = 0;  // where the previous recording of this capture ended
    std::unique_ptr<SampleConverter> m_converter;
    SampleBuffer m_samples;
    std::vector<float> m_chunk;
};

}  // namespace sayvane
