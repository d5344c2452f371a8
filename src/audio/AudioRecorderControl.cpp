#include "audio/AudioRecorderControl.h"

#include "audio/AudioRecorder.h"

namespace sayvane {

AudioRecorderControl::AudioRecorderControl(std::shared_ptr<AudioBackend> backend)
    : m_recorder(std::make_unique<AudioRecorder>(std::move(backend)))
{}

AudioRecorderControl::~AudioRecorderControl() = default;

std::optional<Error> AudioRecorderControl::start() { return m_recorder->start(); }

std::vector<float> AudioRecorderControl::stop() { return m_recorder->stop(); }

void AudioRecorderControl::finish(double tailSeconds, std::function<void(RecordedAudio)> done)
{
    m_recorder->finish(tailSeconds, std::move(done));
}

void AudioRecorderControl::setKeepReady(bool on) { m_recorder->setKeepReady(on); }

float AudioRecorderControl::currentLevel() const { return m_recorder->currentLevel(); }

float AudioRecorderControl::sessionPeak() const { return m_recorder->sessionPeak(); }

std::optional<QString> AudioRecorderControl::defaultInputDeviceName() { return m_recorder->defaultInputDeviceName(); }

void AudioRecorderControl::startDeviceChangeMonitoring(std::function<void()> onInputDeviceChanged)
{
    m_recorder->onInputDeviceChanged = std::move(onInputDeviceChanged);
    m_recorder->startDeviceChangeMonitoring();
}

QList<AudioSource> AudioRecorderControl::sources() { return m_recorder->backend().sources(); }

void AudioRecorderControl::setPreferredSource(const QString& source) { m_recorder->setPreferredSource(source); }

std::vector<float> AudioRecorderControl::samplesSince(std::size_t from) const { return m_recorder->samplesSince(from); }

bool AudioRecorderControl::preferredSourceMissing() const { return m_recorder->preferredSourceMissing(); }

void AudioRecorderControl::setCaptureLostHandler(std::function<void()> onCaptureLost)
{
    m_recorder->onCaptureLost = std::move(onCaptureLost);
}

}  // namespace sayvane
