#include "audio/WavEncoder.h"

#include "audio/AudioFormat.h"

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

std::uint32_t get32(const QByteArray& b, qsizetype at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

std::uint16_t get16(const QByteArray& b, qsizetype at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

// The rate of the file: the recordings' own.
constexpr auto kRate = static_cast<std::uint32_t>(kTargetSampleRate);
static_assert(double(kRate) == kTargetSampleRate && kTargetChannels == 1);

}  // namespace

QByteArray wavData(std::span<const float> samples)
{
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
    put32(out, kRate);
    put32(out, kRate * 2);  // byte rate
    put16(out, 2);          // block align
    put16(out, 16);         // bits per sample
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

std::optional<std::vector<float>> samplesOf(const QByteArray& wav)
{
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return std::nullopt;
    bool formatSeen = false;
    qsizetype at = 12;
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        const std::uint32_t size = get32(wav, at + 4);
        const qsizetype body = at + 8;
        if (qsizetype(size) > wav.size() - body)
            return std::nullopt;
        if (id == "fmt ") {
            if (size < 16 || get16(wav, body) != 1 || get16(wav, body + 2) != 1 || get32(wav, body + 4) != kRate
                || get16(wav, body + 14) != 16)
                return std::nullopt;
            formatSeen = true;
        } else if (id == "data") {
            if (!formatSeen)
                return std::nullopt;
            std::vector<float> samples(size / 2);
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = float(static_cast<std::int16_t>(get16(wav, body + qsizetype(2 * i)))) / 32767.0f;
            return samples;
        }
        at = body + qsizetype(size) + (size & 1);
    }
    return std::nullopt;
}

}  // namespace sayvane::WavEncoder
