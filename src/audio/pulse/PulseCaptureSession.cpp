#include "audio/pulse/PulseCaptureSession.h"

#include <cstring>

namespace sayvane::pulse {

namespace {

const QString kPulseDomain = QStringLiteral("PulseAudio");

// The recorder's reading of a libpulse sample format, or nothing when the
// stream should ask the server for float instead.
std::optional<SampleType> sampleTypeOf(pa_sample_format_t format)
{
    switch (format) {
    case PA_SAMPLE_U8: return SampleType::UInt8;
    case PA_SAMPLE_S16NE: return SampleType::Int16;
    case PA_SAMPLE_S24NE: return SampleType::Int24;
    case PA_SAMPLE_S24_32NE: return SampleType::Int24In32;
    case PA_SAMPLE_S32NE: return SampleType::Int32;
    case PA_SAMPLE_FLOAT32NE: return SampleType::Float32;
    default: return std::nullopt;
    }
}

}  // namespace

PulseCaptureSession::PulseCaptureSession(QString preferredSource) : m_preferredSource(std::move(preferredSource))
{
    m_connection.setStateListener([this](pa_context_state_t state) {
        if (!PA_CONTEXT_IS_GOOD(state))
            reportLost();
    });
}

PulseCaptureSession::~PulseCaptureSession()
{
    stop();
    m_connection.setStateListener({});
}

InputFormat PulseCaptureSession::inputFormat()
{
    std::optional<PulseConnection::SourceInfo> info;
    if (!m_preferredSource.isEmpty())
        info = m_connection.sourceInfo(m_preferredSource);
    if (!info || info->isMonitor) {
        const std::optional<QString> name = m_connection.defaultSourceName();
        if (!name)
            return {};
        info = m_connection.sourceInfo(*name);
    }
    // A monitor of an output is not a microphone.
    if (!info || info->isMonitor || !pa_sample_spec_valid(&info->sampleSpec))
        return {};
    m_sourceName = info->name;
    m_spec = info->sampleSpec;
    m_channelMap = info->channelMap;
    std::optional<SampleType> type = sampleTypeOf(m_spec.format);
    if (!type) {
        m_spec.format = PA_SAMPLE_FLOAT32NE;
        type = SampleType::Float32;
    }
    if (!pa_channel_map_valid(&m_channelMap) || m_channelMap.channels != m_spec.channels)
        pa_channel_map_init_auto(&m_channelMap, m_spec.channels, PA_CHANNEL_MAP_DEFAULT);
    m_format = InputFormat{double(m_spec.rate), int(m_spec.channels), *type};
    return m_format;
}

std::optional<Error> PulseCaptureSession::start(const InputFormat& format, std::uint32_t framesPerBuffer,
                                                BufferHandler onBuffer, LostHandler onLost)
{
    if (m_sourceName.isEmpty() || format != m_format || framesPerBuffer == 0)
        return Error{kPulseDomain, PA_ERR_INVALID, QString::fromUtf8(pa_strerror(PA_ERR_INVALID))};
    PulseConnection::Lock lock(m_connection);
    pa_context* context = m_connection.context();
    if (!context || pa_context_get_state(context) != PA_CONTEXT_READY)
        return Error{kPulseDomain, m_connection.lastError(), m_connection.lastErrorText()};

    m_blockFrames = framesPerBuffer;
    m_blockBytes = std::size_t(framesPerBuffer) * format.bytesPerFrame();
    m_pending.clear();
    m_pending.reserve(m_blockBytes * 2);
    m_onBuffer = std::move(onBuffer);
    m_onLost = std::move(onLost);
    m_lost = false;

    m_stream = pa_stream_new(context, "Dictation", &m_spec, &m_channelMap);
    if (!m_stream)
        return Error{kPulseDomain, pa_context_errno(context), QString::fromUtf8(pa_strerror(pa_context_errno(context)))};
    pa_stream_set_state_callback(m_stream, &PulseCaptureSession::onStreamState, this);
    pa_stream_set_read_callback(m_stream, &PulseCaptureSession::onStreamRead, this);
    pa_stream_set_suspended_callback(m_stream, &PulseCaptureSession::onStreamSuspended, this);
    pa_stream_set_moved_callback(m_stream, &PulseCaptureSession::onStreamMoved, this);

    pa_buffer_attr attr;
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(-1);
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    // Smaller transfers than the block, so a block is handed on as soon as
    // it is full rather than one transfer later.
    attr.fragsize = std::uint32_t(m_blockBytes / 4);
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    const QByteArray source = m_sourceName.toUtf8();
    if (pa_stream_connect_record(m_stream, source.constData(), &attr, flags) < 0) {
        const int code = pa_context_errno(context);
        disconnectStream();
        return Error{kPulseDomain, code, QString::fromUtf8(pa_strerror(code))};
    }
    const bool settled = m_connection.waitLocked(
        [this] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; }, m_connection.timeoutMs());
    if (!settled || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        const int code = settled ? pa_context_errno(context) : int(PA_ERR_TIMEOUT);
        disconnectStream();
        return Error{kPulseDomain, code, QString::fromUtf8(pa_strerror(code))};
    }
    m_running = true;
    return std::nullopt;
}

void PulseCaptureSession::stop()
{
    PulseConnection::Lock lock(m_connection);
    m_running = false;
    disconnectStream();
    m_onBuffer = {};
    m_onLost = {};
}

void PulseCaptureSession::disconnectStream()
{
    if (!m_stream)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_set_suspended_callback(m_stream, nullptr, nullptr);
    pa_stream_set_moved_callback(m_stream, nullptr, nullptr);
    if (pa_stream_get_state(m_stream) == PA_STREAM_READY || pa_stream_get_state(m_stream) == PA_STREAM_CREATING)
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void PulseCaptureSession::reportLost()
{
    if (!m_running || m_lost)
        return;
    m_lost = true;
    if (m_onLost)
        m_onLost();
}

void PulseCaptureSession::onStreamState(pa_stream* stream, void* self)
{
    auto* s = static_cast<PulseCaptureSession*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        s->reportLost();
    pa_threaded_mainloop_signal(s->m_connection.mainloop(), 0);
}

void PulseCaptureSession::onStreamSuspended(pa_stream* stream, void* self)
{
    if (pa_stream_is_suspended(stream) == 1)
        static_cast<PulseCaptureSession*>(self)->reportLost();
}

void PulseCaptureSession::onStreamMoved(pa_stream*, void* self)
{
    static_cast<PulseCaptureSession*>(self)->reportLost();
}

void PulseCaptureSession::onStreamRead(pa_stream* stream, std::size_t, void* self)
{
    auto* s = static_cast<PulseCaptureSession*>(self);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        if (data && s->m_running) {
            const auto* in = static_cast<const unsigned char*>(data);
            s->m_pending.insert(s->m_pending.end(), in, in + bytes);
        }
        pa_stream_drop(stream);
    }
    std::size_t offset = 0;
    while (s->m_onBuffer && s->m_pending.size() - offset >= s->m_blockBytes) {
        s->m_onBuffer(InputBuffer{s->m_pending.data() + offset, s->m_blockFrames, s->m_format});
        offset += s->m_blockBytes;
    }
    if (offset)
        s->m_pending.erase(s->m_pending.begin(), s->m_pending.begin() + std::ptrdiff_t(offset));
}

}  // namespace sayvane::pulse
