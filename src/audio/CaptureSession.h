#pragma once

#include "audio/AudioFormat.h"
#include "core/Error.h"

#include <QString>

#include <functional>
#include <optional>

namespace sayvane {

// One capture of the default input device, made fresh for every recording
// (it attaches to whatever device is the default when it is created).
// All methods are called on the main thread.
class CaptureSession {
public:
    // Called on the capture thread for each buffer, in the device's format.
    using BufferHandler = std::function<void(const InputBuffer&)>;
    // Called on the capture thread (at most once) when the device the capture
    // runs on goes away or the sound server is lost. A suspended device is
    // not lost: it delivers again when it resumes.
    using LostHandler = std::function<void()>;

    virtual ~CaptureSession();

    // The device's own format; a sample rate of 0 when there is no default
    // input device or the sound server cannot be reached.
    virtual InputFormat inputFormat() = 0;
    // Identifies the device this session captures (empty without one).
    virtual QString sourceId() const = 0;

    // Starts delivering buffers in `format` as the device produces them, in
    // fragments of about kCaptureFragmentMs and never more than
    // `maxFramesPerBuffer` frames at a time. Returns the platform's error when
    // the capture cannot start.
    virtual std::optional<Error> start(const InputFormat& format, std::uint32_t maxFramesPerBuffer,
                                       BufferHandler onBuffer, LostHandler onLost) = 0;
    // Frames the device has captured for this capture so far, counting those
    // the server and the device still hold and have not delivered yet (so
    // the frames delivered so far plus what is in flight); nothing when that
    // cannot be told. Waits briefly for the server's answer.
    virtual std::optional<std::uint64_t> capturedFrames() { return std::nullopt; }
    // Whether nothing more can come from this capture because its device has
    // gone or the sound server was lost, as the server tells it now (the
    // lost handler may not have run yet). Waits briefly for the answer.
    virtual bool isLost() { return false; }
    // Ends the capture. No handler runs once this returns. Safe to call when
    // the capture never started or has already stopped.
    virtual void stop() = 0;
};

}  // namespace sayvane
