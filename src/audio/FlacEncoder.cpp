#include "audio/FlacEncoder.h"

#include "audio/AudioFormat.h"
#include "audio/WavEncoder.h"

#include <FLAC/stream_encoder.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace sayvane::FlacEncoder {

namespace {

constexpr qsizetype kWavHeaderBytes = 44;
constexpr unsigned kBlock = 4096;

FLAC__StreamEncoderWriteStatus append(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t,
                                      uint32_t, void* clientData)
{
    static_cast<QByteArray*>(clientData)->append(reinterpret_cast<const char*>(buffer), qsizetype(bytes));
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

struct EncoderDeleter {
    void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};

}  // namespace

QByteArray flacData(std::span<const float> samples)
{
    // The WAV's own samples, so that both uploads carry the same numbers.
    const QByteArray wav = WavEncoder::wavData(samples);
    const qsizetype count = (wav.size() - kWavHeaderBytes) / 2;

    std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder(FLAC__stream_encoder_new());
    if (!encoder)
        return {};
    FLAC__stream_encoder_set_channels(encoder.get(), 1);
    FLAC__stream_encoder_set_bits_per_sample(encoder.get(), 16);
    FLAC__stream_encoder_set_sample_rate(encoder.get(), unsigned(kTargetSampleRate));
    FLAC__stream_encoder_set_compression_level(encoder.get(), 5);
    FLAC__stream_encoder_set_total_samples_estimate(encoder.get(), FLAC__uint64(count));
    QByteArray out;
    if (FLAC__stream_encoder_init_stream(encoder.get(), append, nullptr, nullptr, nullptr, &out)
        != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        return {};

    const auto* pcm = reinterpret_cast<const unsigned char*>(wav.constData() + kWavHeaderBytes);
    std::vector<FLAC__int32> block(kBlock);
    for (qsizetype done = 0; done < count;) {
        const qsizetype n = std::min<qsizetype>(kBlock, count - done);
        for (qsizetype i = 0; i < n; ++i) {
            const qsizetype at = 2 * (done + i);
            block[size_t(i)] = static_cast<std::int16_t>(pcm[at] | (pcm[at + 1] << 8));
        }
        if (!FLAC__stream_encoder_process_interleaved(encoder.get(), block.data(), unsigned(n)))
            return {};
        done += n;
    }
    if (!FLAC__stream_encoder_finish(encoder.get()))
        return {};
    return out;
}

}  // namespace sayvane::FlacEncoder
