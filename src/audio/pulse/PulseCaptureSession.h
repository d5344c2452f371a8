#pragma once

#include "audio/CaptureSession.h"
#include "audio/pulse/PulseConnection.h"

#include <memory>
#include <vector>

namespace sayvane::pulse {

// A record stream on the server's default source (or on a source named at
// construction, while the server has it), in that source's own sample
// format (formats the recorder cannot read are asked for as float), over the
// backend's kept connection. The stream asks for fragments of
// kCaptureFragmentMs and hands each one on as it arrives, on libpulse's loop
// thread (in pieces of at most the requested frame count); holes the server
// reports are handed on as silence, so frame counts match the server's.
// The stream is pinned to its source: when the source goes away or the
// server is lost, the capture reports itself lost instead of being moved.
// A suspended source keeps the stream: it delivers again once it resumes.
class PulseCaptureSession : public CaptureSession {
public:
    // `preferredSource`: the name of the source to record from; empty, or a
    // source the server no longer has, means the default source.
    explicit PulseCaptureSession(std::shared_ptr<PulseConnection> connection, QString preferredSource = {});
    ~PulseCaptureSession() override;

    InputFormat inputFormat() override;
    QString sourceId() const override { return m_sourceName; }
    std::optional<Error> start(const InputFormat& format, std::uint32_t maxFramesPerBuffer, BufferHandler onBuffer,
                               LostHandler onLost) override;
    std::optional<std::uint64_t> capturedFrames() override;
    bool isLost() override;
    void stop() override;

private:
    static void onStreamState(pa_stream* stream, void* self);
    static void onStreamRead(pa_stream* stream, std::size_t bytes, void* self);
    static void onStreamMoved(pa_stream* stream, void* self);
    void reportLost();
    void disconnectStream();
    // Hands on whole frames of `bytes`, keeping a partial frame for later.
    void deliver(const unsigned char* bytes, std::size_t size);

    std::shared_ptr<PulseConnection> m_connection;
    QString m_preferredSource;
    QString m_sourceName;
    pa_sample_spec m_spec{};
    pa_channel_map m_channelMap{};
    InputFormat m_format;
    pa_stream* m_stream = nullptr;
    bool m_running = false;  // loop thread and caller, under the loop's lock
    bool m_lost = false;
    std::vector<unsigned char> m_partial;  // bytes of a frame split between reads
    std::vector<unsigned char> m_silence;
    std::uint32_t m_maxFrames = 0;
    BufferHandler m_onBuffer;
    LostHandler m_onLost;
};

}  // namespace sayvane::pulse
