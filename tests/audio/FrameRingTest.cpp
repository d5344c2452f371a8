#include "audio/FrameRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>

using namespace sayvane;

namespace {

// 2-byte frames numbered from `first`.
std::vector<std::uint16_t> frames(std::uint16_t first, std::size_t count)
{
    std::vector<std::uint16_t> out(count);
    std::iota(out.begin(), out.end(), first);
    return out;
}

std::vector<std::uint16_t> newest(const FrameRing& ring, std::size_t count)
{
    const std::vector<unsigned char> bytes = ring.newest(count);
    std::vector<std::uint16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

}  // namespace

TEST(FrameRingTest, KeepsTheNewestFramesAcrossTheWrap)
{
    FrameRing ring;
    ring.reset(10, 2);
    EXPECT_TRUE(ring.newest(5).empty());
    for (std::uint16_t first : {0, 3, 6, 9}) {
        const auto chunk = frames(first, 3);
        ring.push(chunk.data(), chunk.size());
    }
    // Twelve frames pushed: the oldest two are gone.
    EXPECT_EQ(ring.size(), 10u);
    EXPECT_EQ(newest(ring, 10), frames(2, 10));
    EXPECT_EQ(newest(ring, 4), frames(8, 4));
    EXPECT_EQ(newest(ring, 50), frames(2, 10)) << "at most what it holds";

    // A push larger than the ring keeps its own newest frames.
    const auto big = frames(100, 25);
    ring.push(big.data(), big.size());
    EXPECT_EQ(newest(ring, 10), frames(115, 10));

    ring.clear();
    EXPECT_EQ(ring.size(), 0u);
    EXPECT_TRUE(ring.newest(3).empty());
}
