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

std::vector<float> SampleBuffer::toVector() const
{
    std::vector<float> out;
    out.reserve(m_size);
    std::size_t left = m_size;
    for (const auto& block : m_blocks) {
        if (!left)
            break;
        const std::size_t n = std::min(left, kBlockSamples);
        out.insert(out.end(), block.get(), block.get() + n);
        left -= n;
    }
    return out;
}

}  // namespace sayvane
