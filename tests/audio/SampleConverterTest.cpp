#include "AudioTestSignals.h"

#include "audio/SampleConverter.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace sayvane;
using sayvane::test::sineBytes;

TEST(SampleConverterTest, OutputCapacityIsTruncatedRatioPlusHeadroom)
{
    EXPECT_EQ(SampleConverter::outputCapacity(48000, 4096), 1365u + 32u);
    EXPECT_EQ(SampleConverter::outputCapacity(44100, 4096), 1486u + 32u);
    EXPECT_EQ(SampleConverter::outputCapacity(16000, 4096), 4096u + 32u);
    EXPECT_EQ(SampleConverter::outputCapacity(8000, 4096), 8192u + 32u);
}

TEST(SampleConverterTest, RejectsFormatsWithoutRateOrChannels)
{
    EXPECT_EQ(SampleConverter::create({0, 1, SampleType::Float32}), nullptr);
    EXPECT_EQ(SampleConverter::create({48000, 0, SampleType::Float32}), nullptr);
    EXPECT_EQ(SampleConverter::create({std::nan(""), 1, SampleType::Int16}), nullptr);
}

struct ConversionCase {
    const char* name;
    InputFormat format;
    double tolerance;  // of the amplitude, in dB
};

class SampleConverterFormats : public testing::TestWithParam<ConversionCase> {};

// A 440 Hz tone at amplitude 0.5, fed as consecutive 4096-frame buffers, comes
// out as 16 kHz mono with the frequency and level kept, and the output of each
// buffer fits the computed capacity.
TEST_P(SampleConverterFormats, KeepsFrequencyAndLevel)
{
    const ConversionCase& c = GetParam();
    auto converter = SampleConverter::create(c.format);
    ASSERT_NE(converter, nullptr);
    std::vector<float> all, out;
    const std::uint32_t frames = 4096;
    const int buffers = int(2.0 * c.format.sampleRate / frames);  // about two seconds
    for (int b = 0; b < buffers; ++b) {
        const auto bytes = sineBytes(c.format, 440, 0.5, frames, std::size_t(b) * frames);
        ASSERT_TRUE(converter->convert({bytes.data(), frames, c.format}, out));
        EXPECT_LE(out.size(), SampleConverter::outputCapacity(c.format.sampleRate, frames));
        all.insert(all.end(), out.begin(), out.end());
    }
    const double expected = 16000.0 * buffers * frames / c.format.sampleRate;
    // Short by the resampler's delay (under 0.1 s), never by more.
    EXPECT_LE(double(all.size()), expected + 1);
    EXPECT_GE(double(all.size()), expected - 1600);
    // Measure the steady part, past the resampler's start.
    std::span<const float> steady(all.data() + 2000, all.size() - 4000);
    EXPECT_NEAR(test::zeroCrossingHz(steady, 16000), 440.0, 0.5);
    EXPECT_NEAR(test::decibels(test::peakOf(steady) / 0.5), 0.0, c.tolerance);
    EXPECT_NEAR(test::decibels(test::rmsOf(steady) / (0.5 / std::numbers::sqrt2)), 0.0, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Formats, SampleConverterFormats,
                         testing::Values(ConversionCase{"f32_48k_stereo", {48000, 2, SampleType::Float32}, 0.1},
                                         ConversionCase{"s16_48k_stereo", {48000, 2, SampleType::Int16}, 0.1},
                                         ConversionCase{"s32_48k_mono", {48000, 1, SampleType::Int32}, 0.1},
                                         ConversionCase{"s16_44k_mono", {44100, 1, SampleType::Int16}, 0.1},
                                         ConversionCase{"f32_44k_stereo", {44100, 2, SampleType::Float32}, 0.1},
                                         ConversionCase{"s24_48k_stereo", {48000, 2, SampleType::Int24}, 0.1},
                                         ConversionCase{"s24in32_96k_mono", {96000, 1, SampleType::Int24In32}, 0.1},
                                         ConversionCase{"u8_8k_mono", {8000, 1, SampleType::UInt8}, 0.3},
                                         ConversionCase{"s16_16k_mono", {16000, 1, SampleType::Int16}, 0.1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SampleConverterTest, SixteenKilohertzMonoPassesThroughExactly)
{
    const InputFormat format{16000, 1, SampleType::Float32};
    auto converter = SampleConverter::create(format);
    ASSERT_NE(converter, nullptr);
    std::vector<float> in(4096);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = float(i % 200) / 200.0f - 0.5f;
    std::vector<float> out;
    ASSERT_TRUE(converter->convert({in.data(), 4096, format}, out));
    EXPECT_EQ(out, in);
}

TEST(SampleConverterTest, AveragesChannels)
{
    // Left +0.5, right -0.1 in every frame: the mono mix is 0.2.
    const InputFormat format{16000, 2, SampleType::Float32};
    auto converter = SampleConverter::create(format);
    std::vector<float> in;
    for (int i = 0; i < 512; ++i)
        in.insert(in.end(), {0.5f, -0.1f});
    std::vector<float> out;
    ASSERT_TRUE(converter->convert({in.data(), 512, format}, out));
    ASSERT_EQ(out.size(), 512u);
    for (float s : out)
        EXPECT_FLOAT_EQ(s, 0.2f);

    // Opposite channels cancel.
    const InputFormat s16{16000, 2, SampleType::Int16};
    auto c16 = SampleConverter::create(s16);
    const std::int16_t frames[] = {16384, -16384, -32768, 32767};
    ASSERT_TRUE(c16->convert({frames, 2, s16}, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[1], 0.0f, 1e-4f);
}

TEST(SampleConverterTest, RejectsBuffersOfAnotherFormat)
{
    auto converter = SampleConverter::create({48000, 2, SampleType::Float32});
    const std::vector<float> in(4096, 0.1f);
    std::vector<float> out{1, 2, 3};
    EXPECT_FALSE(converter->convert({in.data(), 4096, {44100, 1, SampleType::Float32}}, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(converter->convert({nullptr, 4096, {48000, 2, SampleType::Float32}}, out));
}
