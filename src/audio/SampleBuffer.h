#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace sayvane {

// The growing sample array of a recording, kept in fixed blocks of 64 KiB so
// that it never holds much more than the samples themselves and appending
// never moves what is already stored. Emptying keeps the blocks for the next
// recording. Not synchronised: the owner guards it.
class SampleBuffer {
public:
    static constexpr std::size_t kBlockSamples = 16384;

    void append(std::span<const float> samples);
    // Empties the buffer, keeping its storage.
    void clear() { m_size = 0; }
    std::size_t size() const { return m_size; }
    // The samples as one array of exactly size() elements.
    std::vector<float> toVector() const { return copyFrom(0); }
    // The samples from index `from` to the end (none when `from` is past it).
    std::vector<float> copyFrom(std::size_t from) const;
    // Bytes of storage held (for measurements).
    std::size_t capacityBytes() const { return m_blocks.size() * kBlockSamples * sizeof(float); }

private:
    std::vector<std::unique_ptr<float[]>> m_blocks;
    std::size_t m_size = 0;
};

}  // namespace sayvane
