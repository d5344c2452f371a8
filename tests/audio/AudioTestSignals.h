#pragma once

// Synthetic signals and their measurement, shared by the audio tests.

#include "audio/AudioFormat.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <span>
#include <vector>

namespace sayvane::test {

// Interleaved frames of a sine of `amplitude` on every channel, encoded as `type`.
inline std::vector<unsigned char> sineBytes(const InputFormat& format, double hz, double amplitude, std::size_t frames,
                                            std::size_t firstFrame = 0)
{
    std::vector<unsigned char> out(frames * format.bytesPerFrame());
    unsigned char* p = out.data();
    for (std::size_t f = 0; f < frames; ++f) {
        const double v = amplitude * std::sin(2 * std::numbers::pi * hz * double(firstFrame + f) / format.sampleRate);
        for (int c = 0; c < format.channels; ++c) {
            switch (format.type) {
            case SampleType::UInt8:
                *p++ = static_cast<unsigned char>(std::lround(128 + v * 127));
                break;
            case SampleType::Int16: {
                const auto s = static_cast<std::int16_t>(std::lround(v * 32767));
                std::memcpy(p, &s, 2);
                p += 2;
                break;
            }
            case SampleType::Int24: {
                const auto s = static_cast<std::int32_t>(std::lround(v * 8388607));
                std::memcpy(p, &s, 3);  // little-endian machines
                p += 3;
                break;
            }
            case SampleType::Int24In32: {
                const auto s = static_cast<std::int32_t>(std::lround(v * 8388607));
                std::memcpy(p, &s, 4);
                p += 4;
                break;
            }
            case SampleType::Int32: {
                const auto s = static_cast<std::int32_t>(std::llround(v * 2147483647.0));
                std::memcpy(p, &s, 4);
                p += 4;
                break;
            }
            case SampleType::Float32: {
                const auto s = static_cast<float>(v);
                std::memcpy(p, &s, 4);
                p += 4;
                break;
            }
            }
        }
    }
    return out;
}

// Frequency from the rising zero crossings of a steady tone.
inline double zeroCrossingHz(std::span<const float> x, double rate)
{
    std::size_t first = 0, last = 0, count = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            if (!count)
                first = i;
            last = i;
            ++count;
        }
    }
    if (count < 2)
        return 0;
    return double(count - 1) * rate / double(last - first);
}

inline float peakOf(std::span<const float> x)
{
    float p = 0;
    for (float s : x)
        p = std::max(p, std::fabs(s));
    return p;
}

inline double rmsOf(std::span<const float> x)
{
    double sum = 0;
    for (float s : x)
        sum += double(s) * s;
    return x.empty() ? 0 : std::sqrt(sum / double(x.size()));
}

inline double decibels(double ratio) { return 20 * std::log10(ratio); }

}  // namespace sayvane::test
