#pragma once

#include <QByteArray>

#include <optional>
#include <span>
#include <vector>

namespace sayvane {

// The one definition of the WAV bytes both transcription paths upload: a
// 44-byte RIFF/WAVE header and 16-bit signed little-endian PCM, mono, 16 kHz.
namespace WavEncoder {

// Samples at or above 1.0 (and NaN) become 32767; the others are clamped at
// -1.0, scaled by 32767 in float arithmetic and truncated toward zero.
QByteArray wavData(std::span<const float> samples);

// The samples of a file in exactly that format (16-bit PCM, mono, 16 kHz,
// as wavData() writes it; chunks other than "fmt " and "data" are
// skipped), as floats of value / 32767; nothing for any other file.
std::optional<std::vector<float>> samplesOf(const QByteArray& wav);

}  // namespace WavEncoder

}  // namespace sayvane
