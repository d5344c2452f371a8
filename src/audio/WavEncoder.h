#pragma once

#include <QByteArray>

#include <span>

namespace sayvane {

// The one definition of the WAV bytes both transcription paths upload: a
// 44-byte RIFF/WAVE header and 16-bit signed little-endian PCM, mono, 16 kHz.
namespace WavEncoder {

// Samples at or above 1.0 (and NaN) become 32767; the others are clamped at
// -1.0, scaled by 32767 in float arithmetic and truncated toward zero.
QByteArray wavData(std::span<const float> samples);

}  // namespace WavEncoder

}  // namespace sayvane
