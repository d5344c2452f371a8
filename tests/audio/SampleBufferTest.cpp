#include "audio/SampleBuffer.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace sayvane;

TEST(SampleBufferTest, AppendsAcrossBlocksAndKeepsStorageWhenCleared)
{
    SampleBuffer buffer;
    EXPECT_TRUE(buffer.toVector().empty());
    std::vector<float> expected;
    float next = 0;
    // Chunks of odd sizes, several of them straddling block boundaries.
    for (std::size_t n : {1u, 1365u, 16383u, 2u, 40000u, 0u, 16384u, 7u}) {
        std::vector<float> chunk(n);
        std::iota(chunk.begin(), chunk.end(), next);
        next += float(n);
        buffer.append(chunk);
        expected.insert(expected.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(buffer.size(), expected.size());
    EXPECT_EQ(buffer.toVector(), expected);
    // Storage is whole blocks: never more than one block beyond the samples.
    EXPECT_LT(buffer.capacityBytes(), (expected.size() + SampleBuffer::kBlockSamples) * sizeof(float));

    const std::size_t held = buffer.capacityBytes();
    buffer.clear();
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_TRUE(buffer.toVector().empty());
    EXPECT_EQ(buffer.capacityBytes(), held);
    buffer.append(std::vector<float>{0.5f, -0.5f});
    EXPECT_EQ(buffer.toVector(), (std::vector<float>{0.5f, -0.5f}));
    EXPECT_EQ(buffer.capacityBytes(), held);
}
