#include "audio/WavEncoder.h"
#include "audio/AudioRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace sayvane;

namespace {

std::uint32_t u32At(const QByteArray& b, int offset)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[offset + i]);
    return v;
}

std::int16_t s16At(const QByteArray& b, int offset)
{
    return static_cast<std::int16_t>(static_cast<unsigned char>(b[offset])
                                     | (static_cast<unsigned char>(b[offset + 1]) << 8));
}

}  // namespace

TEST(WavEncoderTest, HeaderOfAnEmptyRecording)
{
    const QByteArray wav = AudioRecorder::wavData({});
    const unsigned char expected[44] = {'R', 'I', 'F', 'F', 36, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm', 't',
                                        ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x80, 0x3e, 0,   0,   0,   0x7d,
                                        0,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0};
    ASSERT_EQ(wav.size(), 44);
    EXPECT_EQ(std::memcmp(wav.constData(), expected, 44), 0);
}

TEST(WavEncoderTest, SizesFollowTheSampleCount)
{
    const QByteArray one = AudioRecorder::wavData(std::vector<float>{0.0f});
    ASSERT_EQ(one.size(), 46);
    EXPECT_EQ(u32At(one, 4), 38u);
    EXPECT_EQ(u32At(one, 40), 2u);
    EXPECT_EQ(s16At(one, 44), 0);

    const QByteArray second = AudioRecorder::wavData(std::vector<float>(16000, 0.25f));
    ASSERT_EQ(second.size(), 32044);
    EXPECT_EQ(u32At(second, 4), 32036u);
    EXPECT_EQ(u32At(second, 40), 32000u);
}

TEST(WavEncoderTest, SampleValuesAreClippedScaledAndTruncated)
{
    struct Case {
        float in;
        std::int16_t out;
    };
    const Case cases[] = {
        {0.0f, 0},
        {1.0f, 32767},
        {1.5f, 32767},
        {-1.0f, -32767},
        {-1.5f, -32767},
        {0.5f, 16383},
        {-0.5f, -16383},
        {0.99999f, 32766},
        {std::numeric_limits<float>::quiet_NaN(), 32767},
        {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), -32767},
        {1e-6f, 0},
        {-1e-6f, 0},
    };
    std::vector<float> in;
    for (const Case& c : cases)
        in.push_back(c.in);
    const QByteArray wav = AudioRecorder::wavData(in);
    ASSERT_EQ(wav.size(), 44 + 2 * int(in.size()));
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(s16At(wav, 44 + 2 * int(i)), cases[i].out) << "sample " << cases[i].in;
    // The two bytes of the clipped extremes, as stored.
    const QByteArray clip = AudioRecorder::wavData(std::vector<float>{1.5f, -1.5f, 0.5f});
    EXPECT_EQ(clip.mid(44), QByteArray::fromHex("ff7f0180ff3f"));
}

TEST(WavEncoderTest, ReadsBackItsOwnFilesAndNothingElse)
{
    const std::vector<float> in{0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f};
    const auto back = WavEncoder::samplesOf(AudioRecorder::wavData(in));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_NEAR((*back)[i], in[i], 1.0f / 32767.0f) << i;
    EXPECT_EQ(WavEncoder::samplesOf(AudioRecorder::wavData({})), std::vector<float>{});

    QByteArray stereo = AudioRecorder::wavData(in);
    stereo[22] = 2;
    QByteArray rate = AudioRecorder::wavData(in);
    rate[24] = 0x44;  // 16000 -> 16068
    QByteArray cut = AudioRecorder::wavData(in);
    cut.chop(3);
    for (const QByteArray& bad : {stereo, rate, cut, QByteArray("RIFF"), QByteArray("not a wav file at all")})
        EXPECT_EQ(WavEncoder::samplesOf(bad), std::nullopt);
}
