// The FLAC upload, decoded again with libFLAC: the same 16-bit samples as the
// WAV, in a stream that says 16 kHz mono.
#include "audio/FlacEncoder.h"
#include "audio/WavEncoder.h"

#include <FLAC/stream_decoder.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace sayvane::test {
namespace {

struct Decoded {
    QByteArray input;
    qsizetype read = 0;
    std::vector<float> samples;
    unsigned rate = 0, channels = 0, bits = 0;
};

FLAC__StreamDecoderReadStatus readBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
{
    auto* d = static_cast<Decoded*>(data);
    const size_t n = std::min(*bytes, size_t(d->input.size() - d->read));
    if (n == 0) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    std::memcpy(buffer, d->input.constData() + d->read, n);
    d->read += qsizetype(n);
    *bytes = n;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus writeFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const buffer[], void* data)
{
    auto* d = static_cast<Decoded*>(data);
    for (unsigned i = 0; i < frame->header.blocksize; ++i)
        d->samples.push_back(float(buffer[0][i]) / 32767.0f);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* data)
{
    auto* d = static_cast<Decoded*>(data);
    if (m->type == FLAC__METADATA_TYPE_STREAMINFO) {
        d->rate = m->data.stream_info.sample_rate;
        d->channels = m->data.stream_info.channels;
        d->bits = m->data.stream_info.bits_per_sample;
    }
}

void error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

Decoded decode(const QByteArray& flac)
{
    Decoded d;
    d.input = flac;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    EXPECT_EQ(FLAC__stream_decoder_init_stream(decoder, readBytes, nullptr, nullptr, nullptr, nullptr, writeFrame,
                                               metadata, error, &d),
              FLAC__STREAM_DECODER_INIT_STATUS_OK);
    EXPECT_TRUE(FLAC__stream_decoder_process_until_end_of_stream(decoder));
    FLAC__stream_decoder_delete(decoder);
    return d;
}

TEST(FlacEncoder, DecodesToTheWavsOwnSamples)
{
    struct Case {
        const char* name;
        std::vector<float> samples;
    };
    std::vector<float> tone(16000 * 2 + 123);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.8f * std::sin(float(i) * 0.05f);
    const std::vector<Case> cases{
        {"empty", {}},
        {"one sample", {0.5f}},
        {"the edges: clipped, NaN, tiny", {1.0f, 2.0f, -1.0f, -3.0f, std::nanf(""), 1e-7f, -0.99999f}},
        {"two seconds and a bit of a tone, over block boundaries", tone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray flac = FlacEncoder::flacData(c.samples);
        ASSERT_TRUE(flac.startsWith("fLaC"));
        const Decoded d = decode(flac);
        EXPECT_EQ(d.rate, 16000u);
        EXPECT_EQ(d.channels, 1u);
        EXPECT_EQ(d.bits, 16u);
        EXPECT_EQ(d.samples, WavEncoder::samplesOf(WavEncoder::wavData(c.samples)).value());
    }
}

}  // namespace
}  // namespace sayvane::test
