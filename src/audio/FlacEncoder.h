#pragma once

#include <QByteArray>

#include <span>

namespace sayvane {

// The same recording as WavEncoder's, losslessly compressed: a FLAC stream,
// 16-bit mono at 16 kHz, with exactly the 16-bit samples the WAV holds. For
// services that take no uploads as large as the WAV would be.
namespace FlacEncoder {

// Empty when the encoder fails.
QByteArray flacData(std::span<const float> samples);

}  // namespace FlacEncoder

}  // namespace sayvane
