#include "audio/SampleConverter.h"

#include <soxr.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace sayvane {

std::size_t bytesPerSample(SampleType type)
{
    switch (type) {
    case SampleType::UInt8:
        return 1;
    case SampleType::Int16:
        return 2;
    case SampleType::Int24:
        return 3;
    case SampleType::Int24In32:
    case SampleType::Int32:
    case SampleType::Float32:
        return 4;
    }
    return 0;
}

namespace {

template <typename T>
T load(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Averages the channels of each frame into `mono`, as floats in -1...1.
template <typename Decode>
void mixDown(const unsigned char* in, std::uint32_t frames, int channels, std::size_t sampleBytes, float* mono,
             Decode decode)
{
    const float scale = 1.0f / static_cast<float>(channels);
    for (std::uint32_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c, in += sampleBytes)
            sum += decode(in);
        mono[f] = channels == 1 ? sum : sum * scale;
    }
}

void decodeToMono(const InputBuffer& buffer, float* mono)
{
    const auto* in = static_cast<const unsigned char*>(buffer.data);
    const int ch = buffer.format.channels;
    const std::uint32_t n = buffer.frames;
    const std::size_t bytes = bytesPerSample(buffer.format.type);
    switch (buffer.format.type) {
    case SampleType::UInt8:
        mixDown(in, n, ch, bytes, mono, [](const unsigned char* p) { return (float(*p) - 128.0f) / 128.0f; });
        break;
    case SampleType::Int16:
        mixDown(in, n, ch, bytes, mono,
                [](const unsigned char* p) { return float(load<std::int16_t>(p)) * (1.0f / 32768.0f); });
        break;
    case SampleType::Int24:
        mixDown(in, n, ch, bytes, mono, [](const unsigned char* p) {
            // Native byte order; shift into the top of a 32-bit word to sign-extend.
            std::uint32_t u;
            if constexpr (std::endian::native == std::endian::little)
                u = (std::uint32_t(p[0]) << 8) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 24);
            else
                u = (std::uint32_t(p[2]) << 8) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[0]) << 24);
            return float(static_cast<std::int32_t>(u)) * (1.0f / 2147483648.0f);
        });
        break;
    case SampleType::Int24In32:
        mixDown(in, n, ch, bytes, mono, [](const unsigned char* p) {
            const auto u = load<std::uint32_t>(p) << 8;
            return float(static_cast<std::int32_t>(u)) * (1.0f / 2147483648.0f);
        });
        break;
    case SampleType::Int32:
        mixDown(in, n, ch, bytes, mono,
                [](const unsigned char* p) { return float(load<std::int32_t>(p)) * (1.0f / 2147483648.0f); });
        break;
    case SampleType::Float32:
        mixDown(in, n, ch, bytes, mono, [](const unsigned char* p) { return load<float>(p); });
        break;
    }
}

}  // namespace

SampleConverter::SampleConverter(const InputFormat& format) : m_format(format) {}

SampleConverter::~SampleConverter()
{
    if (m_soxr)
        soxr_delete(m_soxr);
}

std::unique_ptr<SampleConverter> SampleConverter::create(const InputFormat& format)
{
    if (!(format.sampleRate > 0) || !std::isfinite(format.sampleRate) || format.channels < 1
        || bytesPerSample(format.type) == 0)
        return nullptr;
    std::unique_ptr<SampleConverter> converter(new SampleConverter(format));
    if (format.sampleRate != kTargetSampleRate) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        // One thread: the work runs on the capture thread, in small pieces.
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        converter->m_soxr = soxr_create(format.sampleRate, kTargetSampleRate, 1, &error, &io, &quality, &runtime);
        if (error || !converter->m_soxr)
            return nullptr;
    }
    return converter;
}

std::uint32_t SampleConverter::outputCapacity(double inputRate, std::uint32_t inputFrames)
{
    const double ratio = kTargetSampleRate / inputRate;
    return static_cast<std::uint32_t>(ratio * static_cast<double>(inputFrames)) + kOutputHeadroomFrames;
}

bool SampleConverter::convert(const InputBuffer& buffer, std::vector<float>& out)
{
    if (!buffer.data || buffer.format != m_format) {
        out.clear();
        return false;
    }
    const std::uint32_t capacity = outputCapacity(buffer.format.sampleRate, buffer.frames);
    if (!m_soxr) {
        // Already 16 kHz: the mixed-down samples are the output.
        out.resize(buffer.frames);
        decodeToMono(buffer, out.data());
        return true;
    }
    if (m_mono.size() < buffer.frames)
        m_mono.resize(buffer.frames);
    decodeToMono(buffer, m_mono.data());
    out.resize(capacity);
    std::size_t used = 0;
    std::size_t produced = 0;
    const soxr_error_t error =
        soxr_process(m_soxr, m_mono.data(), buffer.frames, &used, out.data(), capacity, &produced);
    if (error) {
        out.clear();
        return false;
    }
    // The resampler takes at most what fits the output; hand it the rest so
    // no input is lost (the output then runs past the headroom).
    std::size_t guard = 0;
    while (used < buffer.frames && ++guard < 16) {
        out.resize(produced + capacity);
        std::size_t moreUsed = 0;
        std::size_t moreProduced = 0;
        if (soxr_process(m_soxr, m_mono.data() + used, buffer.frames - used, &moreUsed, out.data() + produced, capacity,
                         &moreProduced))
            break;
        used += moreUsed;
        produced += moreProduced;
    }
    out.resize(produced);
    return true;
}

void SampleConverter::flush(std::vector<float>& out)
{
    out.clear();
    if (!m_soxr)
        return;
    // Without input, each call hands out more of what the resampler holds,
    // until nothing is left.
    constexpr std::size_t kStep = 1024;
    for (int guard = 0; guard < 256; ++guard) {
        const std::size_t at = out.size();
        out.resize(at + kStep);
        std::size_t produced = 0;
        const soxr_error_t error = soxr_process(m_soxr, nullptr, 0, nullptr, out.data() + at, kStep, &produced);
        out.resize(at + produced);
        if (error || produced == 0)
            break;
    }
}

}  // namespace sayvane
