#include "audio/AudioRecorder.h"

#include "audio/WavEncoder.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace sayvane {

AudioRecorder::AudioRecorder(std::shared_ptr<AudioBackend> backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend))
{
    m_finishDeadline.setSingleShot(true);
    connect(&m_finishDeadline, &QTimer::timeout, this, [this] { completeFinish(m_take); });
    m_reopenTimer.setSingleShot(true);
    connect(&m_reopenTimer, &QTimer::timeout, this, [this] { refreshReady(); });
}

AudioRecorder::~AudioRecorder()
{
    // Stop every thread that could still call into this object.
    m_finishDeadline.stop();
    m_reopenTimer.stop();
    if (m_session)
        m_session->stop();
    m_session.reset();
    m_watches.clear();
}

std::optional<Error> AudioRecorder::start()
{
    if (m_isRecording && !m_finishHandler)
        return std::nullopt;
    // A recording still taking its tail ends where this one begins, and
    // this one goes on from there on the same capture.
    if (m_finishHandler) {
        FinishHandler done = std::move(m_finishHandler);
        m_finishHandler = {};
        done(endRecording(true));
    }

    m_sessionPeak.store(0.0f, std::memory_order_relaxed);
    {
        std::lock_guard lock(m_lock);
        m_samples.clear();  // keeps its storage
        m_converter.reset();
    }
    if (std::optional<Error> error = openCapture())
        return error;
    // The target format (float, 16 kHz, mono) is fixed; it exists on every build.
    static_assert(kTargetSampleRate > 0 && kTargetChannels == 1);

    std::lock_guard lock(m_lock);
    ++m_take;
    m_taking = true;
    m_takeEnd = kNoEnd;
    m_endPosted = false;
    // May be null for a format that cannot be converted: the recording then
    // runs, but every buffer is dropped.
    m_converter = SampleConverter::create(m_format);
    if (m_keepRing) {
        // The ready microphone's latest sound, but none that the previous
        // recording already had.
        const auto held = std::size_t(std::min<std::uint64_t>(m_ring.size(), m_received - m_lastTakeEnd));
        if (held) {
            const std::vector<unsigned char> bytes = m_ring.newest(held);
            takeFrames(InputBuffer{bytes.data(), std::uint32_t(held), m_format});
        }
    }
    m_isRecording = true;
    m_lossReported = false;
    return std::nullopt;
}

std::optional<Error> AudioRecorder::openCapture()
{
    // A capture kept open stays in use while it is on the chosen source, or
    // (with none chosen) on the default.
    if (m_session && !m_sessionLost) {
        const QString on = m_session->sourceId();
        if (m_preferredSource.isEmpty() ? m_backend->defaultSourceId() == std::optional(on) : on == m_preferredSource)
            return std::nullopt;
    }
    closeCapture();

    // A fresh capture attaches to the chosen source, or to whatever device is
    // the default now.
    m_session =
        m_preferredSource.isEmpty() ? m_backend->createSession() : m_backend->createSessionOn(m_preferredSource);
    ++m_generation;
    const InputFormat format = m_session->inputFormat();
    m_preferredSourceMissing =
        !m_preferredSource.isEmpty() && format.sampleRate > 0 && m_session->sourceId() != m_preferredSource;
    if (!(format.sampleRate > 0)) {
        m_session.reset();  // nothing was started on it
        return Error::sayvane(kErrorNoInputDevice,
                              QCoreApplication::translate("AudioRecorder", "No audio input device available."));
    }
    {
        std::lock_guard lock(m_lock);
        m_format = format;
        m_received = 0;
        m_lastTakeEnd = 0;
        m_taking = false;
        if (m_keepRing)
            m_ring.reset(std::size_t(std::ceil(kReadySeconds * format.sampleRate)), format.bytesPerFrame());
    }
    const int generation = m_generation;
    std::optional<Error> error = m_session->start(
        format, kCaptureBufferFrames, [this](const InputBuffer& buffer) { processBuffer(buffer); },
        [this, generation] {
            QMetaObject::invokeMethod(
                this, [this, generation] { handleLost(generation); }, Qt::QueuedConnection);
        });
    if (error) {
        m_session.reset();
        return error;
    }
    m_sessionLost = false;
    return std::nullopt;
}

void AudioRecorder::closeCapture()
{
    if (!m_session)
        return;
    m_session->stop();  // no handler runs after this
    m_session.reset();
    ++m_generation;
    std::lock_guard lock(m_lock);
    m_taking = false;
    m_ring.clear();
}

void AudioRecorder::processBuffer(const InputBuffer& buffer)
{
    std::lock_guard lock(m_lock);
    const std::uint64_t first = m_received;
    m_received += buffer.frames;
    if (m_keepRing)
        m_ring.push(buffer.data, buffer.frames);
    if (!m_taking)
        return;
    const std::uint64_t last = std::min(m_received, m_takeEnd);
    if (last > first)
        takeFrames(InputBuffer{buffer.data, std::uint32_t(last - first), buffer.format});
    if (m_received >= m_takeEnd && !m_endPosted) {
        m_endPosted = true;
        const int take = m_take;
        QMetaObject::invokeMethod(
            this, [this, take] { completeFinish(take); }, Qt::QueuedConnection);
    }
}

void AudioRecorder::takeFrames(const InputBuffer& buffer)
{
    if (!m_converter || !m_converter->convert(buffer, m_chunk) || m_chunk.empty())
        return;
    float peak = 0.0f;
    for (float s : m_chunk)
        peak = std::max(peak, std::fabs(s));
    m_currentLevel.store(std::min(peak * 3.0f, 1.0f), std::memory_order_relaxed);
    if (m_sessionPeak.load(std::memory_order_relaxed) < peak)
        m_sessionPeak.store(peak, std::memory_order_relaxed);
    m_samples.append(m_chunk);
}

RecordedAudio AudioRecorder::endRecording(bool keepCapture)
{
    RecordedAudio recording;
    {
        std::lock_guard lock(m_lock);
        m_taking = false;
        ++m_take;  // completions still queued for this recording do nothing
        if (m_converter) {
            m_converter->flush(m_chunk);
            for (float s : m_chunk) {
                if (m_sessionPeak.load(std::memory_order_relaxed) < std::fabs(s))
                    m_sessionPeak.store(std::fabs(s), std::memory_order_relaxed);
            }
            m_samples.append(m_chunk);
            m_converter.reset();
        }
        m_lastTakeEnd = std::min(m_received, m_takeEnd);
        recording.samples = m_samples.toVector();
    }
    recording.peak = m_sessionPeak.load(std::memory_order_relaxed);
    m_isRecording = false;
    m_currentLevel.store(0.0f, std::memory_order_relaxed);
    m_finishDeadline.stop();
    if (keepCapture && !m_sessionLost)
        return recording;
    if (!m_keepReady || m_sessionLost)
        closeCapture();
    if (m_keepReady && !m_session)
        m_reopenTimer.start(m_sessionLost ? kReopenDelay : std::chrono::milliseconds(0));
    return recording;
}

std::vector<float> AudioRecorder::stop()
{
    if (!m_isRecording)
        return {};
    FinishHandler pending = std::move(m_finishHandler);
    m_finishHandler = {};
    RecordedAudio recording = endRecording();
    if (pending)
        pending(recording);
    return std::move(recording.samples);
}

void AudioRecorder::finish(double tailSeconds, FinishHandler done)
{
    if (!m_isRecording || m_finishHandler) {
        if (m_finishHandler)
            completeFinish(m_take);
        if (done)
            done({});
        return;
    }
    if (m_sessionLost) {
        // Nothing more comes from a lost capture: what it had is all.
        m_finishHandler = std::move(done);
        completeFinish(m_take);
        return;
    }
    // Where the sound captured up to now ends, counting what is still on
    // its way from the device and the server.
    const std::optional<std::uint64_t> captured = m_session ? m_session->capturedFrames() : std::nullopt;
    const double tail = std::isfinite(tailSeconds) ? std::max(0.0, tailSeconds) : 0.0;
    double waitSeconds = tail;
    bool reached = false;
    {
        std::lock_guard lock(m_lock);
        const std::uint64_t now = std::max(captured.value_or(0), m_received);
        m_takeEnd = now + std::uint64_t(std::llround(tail * m_format.sampleRate));
        waitSeconds += double(now - m_received) / m_format.sampleRate;
        reached = m_received >= m_takeEnd;
        m_endPosted = reached;
    }
    m_finishHandler = std::move(done);
    if (reached) {
        completeFinish(m_take);
        return;
    }
    m_finishDeadline.start(std::chrono::milliseconds(std::llround(waitSeconds * 1000.0)) + kFinishMargin);
}

void AudioRecorder::completeFinish(int take)
{
    if (take != m_take || !m_finishHandler)
        return;
    FinishHandler done = std::move(m_finishHandler);
    m_finishHandler = {};
    done(endRecording());
}

std::size_t AudioRecorder::sampleCount() const
{
    std::lock_guard lock(m_lock);
    return m_samples.size();
}

std::vector<float> AudioRecorder::samplesSince(std::size_t from) const
{
    std::lock_guard lock(m_lock);
    return m_samples.copyFrom(from);
}

void AudioRecorder::setKeepReady(bool on)
{
    if (on == m_keepReady)
        return;
    m_keepReady = on;
    {
        std::lock_guard lock(m_lock);
        m_keepRing = on;
        if (on && m_session)
            m_ring.reset(std::size_t(std::ceil(kReadySeconds * m_format.sampleRate)), m_format.bytesPerFrame());
        else
            m_ring.reset(0, 0);
    }
    if (on) {
        refreshReady();
    } else {
        m_reopenTimer.stop();
        if (!m_isRecording)
            closeCapture();
    }
}

void AudioRecorder::refreshReady()
{
    if (!m_keepReady || m_isRecording)
        return;
    if (openCapture())
        m_reopenTimer.start(kReopenDelay);
}

void AudioRecorder::handleLost(int generation)
{
    if (generation != m_generation)
        return;
    m_sessionLost = true;
    // Nothing more comes from this capture: a finishing recording ends
    // with what it has.
    if (m_finishHandler) {
        completeFinish(m_take);
        return;
    }
    if (!m_isRecording) {
        closeCapture();
        if (m_keepReady)
            m_reopenTimer.start(kReopenDelay);
        return;
    }
    reportCaptureLost();
}

void AudioRecorder::reportCaptureLost()
{
    if (m_lossReported)
        return;
    m_lossReported = true;
    if (onCaptureLost)
        onCaptureLost();
}

void AudioRecorder::setPreferredSource(const QString& source)
{
    if (source == m_preferredSource)
        return;
    m_preferredSource = source;
    // The ready microphone moves to it.
    refreshReady();
}

void AudioRecorder::notifyDeviceChanged()
{
    // The default may have moved because the recording's own device went
    // away, and the watch may hear of it before the capture does: that is
    // the loss of the device, said first, and not a change under a running
    // recording.
    if (m_isRecording && !m_finishHandler && m_session && !m_sessionLost && m_session->isLost()) {
        m_sessionLost = true;
        reportCaptureLost();
    }
    if (onInputDeviceChanged)
        onInputDeviceChanged();
    // The ready microphone follows the default.
    refreshReady();
}

void AudioRecorder::startDeviceChangeMonitoring()
{
    m_watches.push_back(m_backend->watchDefaultInput([this] {
        QMetaObject::invokeMethod(
            this, [this] { notifyDeviceChanged(); }, Qt::QueuedConnection);
    }));
}

QByteArray AudioRecorder::wavData(std::span<const float> samples) { return WavEncoder::wavData(samples); }

}  // namespace sayvane
