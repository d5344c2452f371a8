#pragma once

#include "audio/AudioBackend.h"
#include "core/Error.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace sayvane {

// What the shell needs of the microphone recorder. The production
// implementation forwards to AudioRecorder; tests script one.
class RecorderControl {
public:
    virtual ~RecorderControl() = default;

    // Nothing on success, otherwise the reason the capture could not start.
    virtual std::optional<Error> start() = 0;
    // Ends the capture now; the samples are 16 kHz mono float.
    virtual std::vector<float> stop() = 0;
    // Ends the capture once everything captured up to now, and `tailSeconds`
    // of sound after it, is in hand. `done` runs on the main thread, possibly
    // before this returns. The plain form stops at once.
    virtual void finish(double tailSeconds, std::function<void(RecordedAudio)> done)
    {
        (void)tailSeconds;
        RecordedAudio recording{stop(), 0.0f};
        recording.peak = sessionPeak();
        if (done)
            done(std::move(recording));
    }
    // Keeps the microphone open between dictations, holding its latest
    // sound so that the next recording begins with it.
    virtual void setKeepReady(bool on) { (void)on; }
    // The running recording's samples from index `from` on, as far as they
    // have arrived: what finish() will hand over begins with them. Empty
    // where the recorder cannot tell.
    virtual std::vector<float> samplesSince(std::size_t from) const
    {
        (void)from;
        return {};
    }
    // The live 0…1 level while recording.
    virtual float currentLevel() const = 0;
    // Largest absolute sample since the last start (0 for digital silence).
    virtual float sessionPeak() const = 0;

    // Name of the default input device, or nothing when there is none.
    virtual std::optional<QString> defaultInputDeviceName() = 0;
    // Installs the callback (main thread) for changes of the default input
    // device, then starts watching for them.
    virtual void startDeviceChangeMonitoring(std::function<void()> onInputDeviceChanged) = 0;
    // Installs the callback (main thread) for the loss of the running
    // recording's device (unplugged, or the sound server gone): the
    // recording has what was captured up to then, and finish() hands it
    // over at once.
    virtual void setCaptureLostHandler(std::function<void()> onCaptureLost) { (void)onCaptureLost; }

    // The input devices that can be chosen (monitors left out).
    virtual QList<AudioSource> sources() { return {}; }
    // The source later recordings are made from; empty for the default.
    virtual void setPreferredSource(const QString& source) { (void)source; }
    // True when the last start() fell back to the default because the
    // preferred source was gone.
    virtual bool preferredSourceMissing() const { return false; }
};

}  // namespace sayvane
