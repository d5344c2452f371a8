#pragma once

#include <QByteArray>

#include <cstddef>
#include <memory>
#include <vector>

namespace sayvane {

// One finished recording on its way out: its samples (the target format)
// and their WAV bytes (WavEncoder::wavData), encoded once when the clip is
// made and shared by everything that keeps or sends it — the kept recording
// and the request to the engine or the service. Copies share both; a clip
// never changes, so it may be handed to other threads.
class AudioClip final {
public:
    AudioClip();
    // Encodes `samples` (implicit: a recording is a clip wherever one is
    // asked for).
    AudioClip(std::vector<float> samples);

    const std::vector<float>& samples() const { return m_data->samples; }
    const QByteArray& wav() const { return m_data->wav; }
    std::size_t sampleCount() const { return m_data->samples.size(); }
    // The length of the sound.
    double seconds() const;

private:
    struct Data {
        std::vector<float> samples;
        QByteArray wav;
    };
    std::shared_ptr<const Data> m_data;
};

}  // namespace sayvane
