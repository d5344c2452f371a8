#include "audio/pulse/PulseCaptureSession.h"

#include <algorithm>
#include <cmath>

namespace sayvane::pulse {

namespace {

const QString kPulseDomain = QStringLiteral("PulseAudio");

// The recorder's reading of a libpulse sample format, or nothing when the
// stream should ask the server for float instead.
std::optional<SampleType> sampleTypeOf(pa_sample_format_t format)
{
    switch (format) {
    case PA_SAMPLE_U8:
        return SampleType::UInt8;
    case PA_SAMPLE_S16NE:
        return SampleType::Int16;
    case PA_SAMPLE_S24NE:
        return SampleType::Int24;
    case PA_SAMPLE_S24_32NE:
        return SampleType::Int24In32;
    case PA_SAMPLE_S32NE:
        return SampleType::Int32;
    case PA_SAMPLE_FLOAT32NE:
        return SampleType::Float32;
    default:
        return std::nullopt;
    }
}

}  // namespace

PulseCaptureSession::PulseCaptureSession(std::shared_ptr<PulseConnection> connection, QString preferredSource)
    : m_connection(std::move(connection)), m_preferredSource(std::move(preferredSource))
{}

PulseCaptureSession::~PulseCaptureSession() { stop(); }

InputFormat PulseCaptureSession::inputFormat()
{
    std::optional<PulseConnection::SourceInfo> info;
    if (!m_preferredSource.isEmpty())
        info = m_connection->sourceInfo(m_preferredSource);
    if (!info || info->isMonitor) {
        const std::optional<QString> name = m_connection->defaultSourceName();
        if (!name)
            return {};
        info = m_connection->sourceInfo(*name);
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

std::optional<Error> PulseCaptureSession::start(const InputFormat& format, std::uint32_t maxFramesPerBuffer,
                                                BufferHandler onBuffer, LostHandler onLost)
{
    if (m_sourceName.isEmpty() || format != m_format || maxFramesPerBuffer == 0)
        return Error{kPulseDomain, PA_ERR_INVALID, QString::fromUtf8(pa_strerror(PA_ERR_INVALID))};
    PulseConnection::Lock lock(*m_connection);
    pa_context* context = m_connection->context();
    if (!context || pa_context_get_state(context) != PA_CONTEXT_READY)
        return Error{kPulseDomain, m_connection->lastError(), m_connection->lastErrorText()};

    m_maxFrames = maxFramesPerBuffer;
    m_partial.clear();
    m_silence.clear();
    m_onBuffer = std::move(onBuffer);
    m_onLost = std::move(onLost);
    m_lost = false;

    m_stream = pa_stream_new(context, "Dictation", &m_spec, &m_channelMap);
    if (!m_stream)
        return Error{kPulseDomain, pa_context_errno(context),
                     QString::fromUtf8(pa_strerror(pa_context_errno(context)))};
    pa_stream_set_state_callback(m_stream, &PulseCaptureSession::onStreamState, this);
    pa_stream_set_read_callback(m_stream, &PulseCaptureSession::onStreamRead, this);
    pa_stream_set_moved_callback(m_stream, &PulseCaptureSession::onStreamMoved, this);

    pa_buffer_attr attr;
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(-1);
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    // Small fragments: the first sound is in hand a fragment after the
    // stream starts, and the source runs with that latency too.
    attr.fragsize = std::uint32_t(pa_usec_to_bytes(pa_usec_t(kCaptureFragmentMs) * PA_USEC_PER_MSEC, &m_spec));
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    const QByteArray source = m_sourceName.toUtf8();
    if (pa_stream_connect_record(m_stream, source.constData(), &attr, flags) < 0) {
        const int code = pa_context_errno(context);
        disconnectStream();
        return Error{kPulseDomain, code, QString::fromUtf8(pa_strerror(code))};
    }
    const bool settled = m_connection->waitLocked(
        [this] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; }, m_connection->timeoutMs());
    if (!settled || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        const int code = settled ? pa_context_errno(context) : int(PA_ERR_TIMEOUT);
        disconnectStream();
        return Error{kPulseDomain, code, QString::fromUtf8(pa_strerror(code))};
    }
    m_running = true;
    return std::nullopt;
}

std::optional<std::uint64_t> PulseCaptureSession::capturedFrames()
{
    PulseConnection::Lock lock(*m_connection);
    if (!m_stream || !m_running || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return std::nullopt;
    struct Update {
        pa_threaded_mainloop* loop;
        bool done = false;
        bool ok = false;
    } update{m_connection->mainloop()};
    auto onUpdated = [](pa_stream*, int success, void* data) {
        auto* u = static_cast<Update*>(data);
        u->done = true;
        u->ok = success != 0;
        pa_threaded_mainloop_signal(u->loop, 0);
    };
    pa_operation* op = pa_stream_update_timing_info(m_stream, onUpdated, &update);
    if (!op)
        return std::nullopt;
    // A round trip to the server; bounded in case it does not answer.
    constexpr int kAnswerMs = 200;
    m_connection->waitLocked([&] { return update.done || pa_operation_get_state(op) != PA_OPERATION_RUNNING; },
                             kAnswerMs);
    if (!update.done)
        pa_operation_cancel(op);
    pa_operation_unref(op);
    const pa_timing_info* timing = update.ok ? pa_stream_get_timing_info(m_stream) : nullptr;
    if (!timing || timing->write_index_corrupt)
        return std::nullopt;
    // The server's answer is one snapshot: what it had queued for this
    // stream since it began (its write index) plus what the source still
    // held then (its latency). libpulse moves the read index on as we read
    // after the answer, so the read index would not fit that snapshot.
    const std::size_t frameBytes = m_format.bytesPerFrame();
    const auto queued = std::uint64_t(std::max<std::int64_t>(0, timing->write_index)) / frameBytes;
    const auto inSource = std::uint64_t(std::llround(double(timing->source_usec) * m_format.sampleRate / 1e6));
    return queued + inSource;
}

bool PulseCaptureSession::isLost()
{
    {
        PulseConnection::Lock lock(*m_connection);
        if (!m_running || m_lost || !m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
            return true;
    }
    // The stream may not have heard yet that its source was removed; the
    // server's list has it already.
    return !m_connection->sourceInfo(m_sourceName).has_value();
}

void PulseCaptureSession::stop()
{
    PulseConnection::Lock lock(*m_connection);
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
    // A broken connection fails every stream on it.
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        s->reportLost();
    pa_threaded_mainloop_signal(s->m_connection->mainloop(), 0);
}

void PulseCaptureSession::onStreamMoved(pa_stream*, void* self)
{
    static_cast<PulseCaptureSession*>(self)->reportLost();
}

void PulseCaptureSession::deliver(const unsigned char* bytes, std::size_t size)
{
    const std::size_t frameBytes = m_format.bytesPerFrame();
    if (!m_partial.empty()) {
        // Complete the frame begun in the previous read.
        const std::size_t need = std::min(size, frameBytes - m_partial.size());
        m_partial.insert(m_partial.end(), bytes, bytes + need);
        bytes += need;
        size -= need;
        if (m_partial.size() < frameBytes)
            return;
        if (m_onBuffer)
            m_onBuffer(InputBuffer{m_partial.data(), 1, m_format});
        m_partial.clear();
    }
    std::size_t frames = size / frameBytes;
    while (frames) {
        const std::uint32_t n = std::uint32_t(std::min<std::size_t>(frames, m_maxFrames));
        if (m_onBuffer)
            m_onBuffer(InputBuffer{bytes, n, m_format});
        bytes += std::size_t(n) * frameBytes;
        frames -= n;
    }
    m_partial.assign(bytes, bytes + size % frameBytes);
}

void PulseCaptureSession::onStreamRead(pa_stream* stream, std::size_t, void* self)
{
    auto* s = static_cast<PulseCaptureSession*>(self);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        if (s->m_running) {
            if (data) {
                s->deliver(static_cast<const unsigned char*>(data), bytes);
            } else {
                // A hole: sound the server lost. Silence keeps the count.
                if (s->m_silence.size() < bytes)
                    s->m_silence.assign(bytes, s->m_format.type == SampleType::UInt8 ? 0x80 : 0);
                s->deliver(s->m_silence.data(), bytes);
            }
        }
        pa_stream_drop(stream);
    }
}

}  // namespace sayvane::pulse
