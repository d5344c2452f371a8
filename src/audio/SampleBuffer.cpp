#include "audio/SampleBuffer.h"

#include <algorithm>

namespace sayvane {

void SampleBuffer::append(std::span<const float> samples)
{
    while (!samples.empty()) {
        const std::size_t block = m_size / kBlockSamples;
        const std::size_t offset = m_size % kBlockSamples;
        if (block == m_blocks.size())
            m_blocks.push_back(std::make_unique_for_overwrite<float[]>(kBlockSamples));
        const std::size_t n = std::min(samples.size(), kBlockSamples - offset);
        std::copy_n(samples.data(), n, m_blocks[block].get() + offset);
        m_size += n;
        samples = samples.subspan(n);
    }
}

std::vector<float> SampleBuffer::copyFrom(std::size_t from) const
{
    std::vector<float> out;
    if (from >= m_size)
        return out;
    out.reserve(m_size - from);
    std::size_t at = from;
    while (at < m_size) {
        const std::size_t block = at / kBlockSamples;
        const std::size_t offset = at % kBlockSamples;
        const std::size_t n = std::min(m_size - at, kBlockSamples - offset);
        const float* start = m_blocks[block].get() + offset;
        out.insert(out.end(), start, start + n);
        at += n;
    }
    return out;
}

}  // namespace sayvane
