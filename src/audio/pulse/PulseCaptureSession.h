#pragma once

#include "audio/CaptureSession.h"
#include "audio/pulse/PulseConnection.h"

#include <vector>

namespace sayvane::pulse {

// A record stream on the server's default source (or on a source named at
// construction, while the server has it), in that source's own
// sample format (formats the recorder cannot read are asked for as float).
// The stream is pinned to its source: when the source goes away, is
// suspended or the server is lost, the capture reports itself lost instead
// of being moved or running dry. Buffers are handed on in blocks of exactly
// the requested frame count, on libpulse's loop thread.
class PulseCaptureSession : public CaptureSession {
public:
    // `preferredSource`: the name of the source to record from; empty, or a
    // source the server no longer has, means the default source.
    explicit PulseCaptureSession(QString preferredSource = {});
    ~PulseCaptureSession() override;

    InputFormat inputFormat() override;
    QString sourceId() const override { return m_sourceName; }
    std::optional<Error> start(const InputFormat& format, std::uint32_t framesPerBuffer, BufferHandler onBuffer,
                               LostHandler onLost) override;
    void stop() override;

private:
    static void onStreamState(pa_stream* stream, void* self);
    static void onStreamRead(pa_stream* stream, std::size_t bytes, void* self);
    static void onStreamSuspended(pa_stream* stream, void* self);
    static void onStreamMoved(pa_stream* stream, void* self);
    void reportLost();
    void disconnectStream();

    PulseConnection m_connection;
    QString m_preferredSource;
    QString m_sourceName;
    pa_sample_spec m_spec{};
    pa_channel_map m_channelMap{};
    InputFormat m_format;
    pa_stream* m_stream = nullptr;
    bool m_running = false;  // loop thread and caller, under the loop's lock
    bool m_lost = false;
    std::vector<unsigned char> m_pending;
    std::size_t m_blockBytes = 0;
    std::uint32_t m_blockFrames = 0;
    BufferHandler m_onBuffer;
    LostHandler m_onLost;
};

}  // namespace sayvane::pulse
