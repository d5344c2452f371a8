#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sayvane {

// The latest frames of a capture, in the device's own format: a fixed
// number of frames, the oldest overwritten first. What the ready microphone
// keeps so that a dictation can begin with the moment before the key-press.
// Not synchronised: the owner guards it.
class FrameRing {
public:
    // Room for `capacityFrames` frames of `bytesPerFrame` bytes; empty.
    void reset(std::size_t capacityFrames, std::size_t bytesPerFrame);

    void push(const void* frames, std::size_t count);
    void clear() { m_size = 0; }

    // Frames held (at most the capacity).
    std::size_t size() const { return m_size; }

    // The newest `count` frames (at most size()), oldest first, as one block.
    std::vector<unsigned char> newest(std::size_t count) const;

private:
    std::vector<unsigned char> m_bytes;
    std::size_t m_capacity = 0;
    std::size_t m_frameBytes = 0;
    std::size_t m_head = 0;  // frame index the next push writes to
    std::size_t m_size = 0;
};

}  // namespace sayvane
