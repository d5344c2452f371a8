#pragma once

#include "audio/AudioFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

struct soxr;

namespace sayvane {

// Turns capture buffers in a device's own format into 16 kHz mono float:
// the channels of each frame are averaged, then a streaming resampler (one
// per recording, so its state carries over from buffer to buffer) brings the
// rate to 16 kHz. At 16 kHz the mono samples are passed through unchanged.
// Converting n frames and then flushing gives n x 16000 / rate samples,
// rounded to the nearest whole sample.
class SampleConverter {
public:
    // A converter for `format`, or null when the format cannot be converted.
    static std::unique_ptr<SampleConverter> create(const InputFormat& format);
    ~SampleConverter();
    SampleConverter(const SampleConverter&) = delete;
    SampleConverter& operator=(const SampleConverter&) = delete;

    // Output frames reserved for an input buffer: the rate ratio times the
    // input frames, truncated, plus 32 frames of headroom.
    static std::uint32_t outputCapacity(double inputRate, std::uint32_t inputFrames);

    // Converts one buffer and writes the output into `out` (resized to the
    // frames produced). Returns false when the buffer cannot be converted.
    bool convert(const InputBuffer& buffer, std::vector<float>& out);
    // Tells the resampler that the input has ended and writes the samples it
    // still holds into `out` (its delay, some milliseconds of the end of the
    // recording). Nothing more can be converted afterwards.
    void flush(std::vector<float>& out);

    const InputFormat& inputFormat() const { return m_format; }

private:
    explicit SampleConverter(const InputFormat& format);

    InputFormat m_format;
    soxr* m_soxr = nullptr;  // null when no resampling is needed
    std::vector<float> m_mono;
};

}  // namespace sayvane
