#include "audio/WavEncoder.h"

#include <cmath>
#include <cstdint>

namespace sayvane::WavEncoder {

namespace {

void put16(char*& out, std::uint16_t v)
{
    *out++ = static_cast<char>(v & 0xff);
    *out++ = static_cast<char>(v >> 8);
}

void put32(char*& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        *out++ = static_cast<char>((v >> shift) & 0xff);
}

void putTag(char*& out, const char (&tag)[5])
{
    for (int i = 0; i < 4; ++i)
        *out++ = tag[i];
}

}  // namespace

QByteArray wavData(std::span<const float> samples)
{
    constexpr std::uint32_t kSampleRate = 16000;
    // Inputs beyond what a 32-bit RIFF size can describe are cut at that size.
    constexpr std::size_t kMaxSamples = (0xffffffffu - 36u) / 2u;
    const std::size_t n = samples.size() < kMaxSamples ? samples.size() : kMaxSamples;
    const auto dataSize = static_cast<std::uint32_t>(2 * n);

    QByteArray bytes(static_cast<qsizetype>(44 + dataSize), Qt::Uninitialized);
    char* out = bytes.data();
    putTag(out, "RIFF");
    put32(out, 36 + dataSize);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // linear PCM
    put16(out, 1);  // mono
    put32(out, kSampleRate);
    put32(out, kSampleRate * 2);  // byte rate
    put16(out, 2);                // block align
    put16(out, 16);               // bits per sample
    putTag(out, "data");
    put32(out, dataSize);

    for (std::size_t i = 0; i < n; ++i) {
        const float s = samples[i];
        std::int16_t v;
        if (std::isnan(s) || s >= 1.0f)
            v = 32767;
        else
            v = static_cast<std::int16_t>((s > -1.0f ? s : -1.0f) * 32767.0f);  // truncates
        put16(out, static_cast<std::uint16_t>(v));
    }
    return bytes;
}

}  // namespace sayvane::WavEncoder
