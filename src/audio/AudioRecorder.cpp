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
}

AudioRecorder::~AudioRecorder()
{
    // Stop every thread that could still call into this object.
    if (m_session)
        m_session->stop();
    m_session.reset();
    m_watches.clear();
}

std::optional<Error> AudioRecorder::start()
{
    if (m_isRecording)
        return std::nullopt;
    {
        std::lock_guard lock(m_samplesLock);
        m_samples.clear();  // keeps its storage
    }
    m_sessionPeak.store(0.0f, std::memory_order_relaxed);

    // A fresh capture attaches to whatever device is the default now.
    if (m_session)
        m_session->stop();
    m_converter.reset();
    m_session = m_preferredSource.isEmpty() ? m_backend->createSession()
                                            : m_backend->createSessionOn(m_preferredSource);
    ++m_generation;
    m_lossReported = false;

    const InputFormat format = m_session->inputFormat();
    m_preferredSourceMissing = !m_preferredSource.isEmpty() && format.sampleRate > 0
                               && m_session->sourceId() != m_preferredSource;
    if (!(format.sampleRate > 0)) {
        m_session.reset();  // nothing was started on it; let its connection go
        return Error::sayvane(kErrorNoInputDevice, QCoreApplication::translate("AudioRecorder", "No audio input device available."));
    }
    // The target format (float, 16 kHz, mono) is fixed; it exists on every build.
    static_assert(kTargetSampleRate > 0 && kTargetChannels == 1);

    // May be null for a format that cannot be converted: the recording then
    // runs, but every buffer is dropped.
    m_converter = SampleConverter::create(format);

    const int generation = m_generation;
    std::optional<Error> error = m_session->start(
        format, kCaptureBufferFrames, [this](const InputBuffer& buffer) { processBuffer(buffer); },
        [this, generation] {
            QMetaObject::invokeMethod(this, [this, generation] { handleLost(generation); }, Qt::QueuedConnection);
        });
    if (error) {
        m_session.reset();
        m_converter.reset();
        return error;
    }
    m_isRecording = true;
    return std::nullopt;
}

void AudioRecorder::processBuffer(const InputBuffer& buffer)
{
    if (!m_converter)
        return;
    if (!m_converter->convert(buffer, m_chunk))
        return;
    float peak = 0.0f;
    for (float s : m_chunk)
        peak = std::max(peak, std::fabs(s));
    m_currentLevel.store(std::min(peak * 3.0f, 1.0f), std::memory_order_relaxed);
    if (m_sessionPeak.load(std::memory_order_relaxed) < peak)
        m_sessionPeak.store(peak, std::memory_order_relaxed);
    std::lock_guard lock(m_samplesLock);
    m_samples.append(m_chunk);
}

std::vector<float> AudioRecorder::stop()
{
    if (!m_isRecording)
        return {};
    m_session->stop();
    m_session.reset();
    m_isRecording = false;
    m_currentLevel.store(0.0f, std::memory_order_relaxed);
    std::lock_guard lock(m_samplesLock);
    return m_samples.toVector();
}

std::size_t AudioRecorder::sampleCount() const
{
    std::lock_guard lock(m_samplesLock);
    return m_samples.size();
}

void AudioRecorder::handleLost(int generation)
{
    if (!m_isRecording || generation != m_generation || m_lossReported)
        return;
    m_lossReported = true;
    // When the default moved away from the lost device, the device watch
    // reports that change itself; one report per change is enough. A chosen
    // source that is not the default has no watch: its loss is reported here.
    const bool onChosenSource = !m_preferredSource.isEmpty() && !m_preferredSourceMissing;
    if (!onChosenSource && !m_watches.empty()
        && m_backend->defaultSourceId() != std::optional(m_session->sourceId()))
        return;
    notifyDeviceChanged();
}

void AudioRecorder::notifyDeviceChanged()
{
    if (onInputDeviceChanged)
        onInputDeviceChanged();
}

void AudioRecorder::startDeviceChangeMonitoring()
{
    m_watches.push_back(m_backend->watchDefaultInput([this] {
        QMetaObject::invokeMethod(this, [this] { notifyDeviceChanged(); }, Qt::QueuedConnection);
    }));
}

AudioRecorder::MicrophoneAuthorization AudioRecorder::authorizationStatus()
{
    return MicrophoneAuthorization::Authorized;
}

void AudioRecorder::requestPermission(std::function<void(bool granted)> completion)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !completion)
        return;
    QMetaObject::invokeMethod(app, [completion = std::move(completion)] { completion(true); }, Qt::QueuedConnection);
}

QByteArray AudioRecorder::wavData(std::span<const float> samples)
{
    return WavEncoder::wavData(samples);
}

}  // namespace sayvane
