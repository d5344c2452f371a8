#include "audio/AudioClip.h"

#include "audio/AudioFormat.h"
#include "audio/WavEncoder.h"

namespace sayvane {

AudioClip::AudioClip() : AudioClip(std::vector<float>{}) {}

AudioClip::AudioClip(std::vector<float> samples)
{
    QByteArray wav = WavEncoder::wavData(samples);
    m_data = std::make_shared<const Data>(Data{std::move(samples), std::move(wav)});
}

double AudioClip::seconds() const { return double(sampleCount()) / kTargetSampleRate; }

}  // namespace sayvane
