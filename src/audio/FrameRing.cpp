#include "audio/FrameRing.h"

#include <algorithm>
#include <cstring>

namespace sayvane {

void FrameRing::reset(std::size_t capacityFrames, std::size_t bytesPerFrame)
{
    m_capacity = capacityFrames;
    m_frameBytes = bytesPerFrame;
    m_bytes.assign(capacityFrames * bytesPerFrame, 0);
    m_head = 0;
    m_size = 0;
}

void FrameRing::push(const void* frames, std::size_t count)
{
    if (!m_capacity || !m_frameBytes)
        return;
    const auto* in = static_cast<const unsigned char*>(frames);
    if (count > m_capacity) {
        // Only the newest frames can be kept.
        in += (count - m_capacity) * m_frameBytes;
        count = m_capacity;
    }
    m_size = std::min(m_capacity, m_size + count);
    while (count) {
        const std::size_t n = std::min(count, m_capacity - m_head);
        std::memcpy(m_bytes.data() + m_head * m_frameBytes, in, n * m_frameBytes);
        in += n * m_frameBytes;
        count -= n;
        m_head = (m_head + n) % m_capacity;
    }
}

std::vector<unsigned char> FrameRing::newest(std::size_t count) const
{
    count = std::min(count, m_size);
    std::vector<unsigned char> out(count * m_frameBytes);
    if (!count)
        return out;
    std::size_t from = (m_head + m_capacity - count) % m_capacity;
    unsigned char* dst = out.data();
    while (count) {
        const std::size_t n = std::min(count, m_capacity - from);
        std::memcpy(dst, m_bytes.data() + from * m_frameBytes, n * m_frameBytes);
        dst += n * m_frameBytes;
        count -= n;
        from = (from + n) % m_capacity;
    }
    return out;
}

}  // namespace sayvane
