#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sayvane {

// How one sample of a capture device is stored: interleaved frames in the
// machine's own byte order.
enum class SampleType {
    UInt8,      // unsigned 8-bit, 128 is silence
    Int16,      // signed 16-bit
    Int24,      // signed 24-bit packed in 3 bytes
    Int24In32,  // signed 24-bit in the low bits of 4 bytes
    Int32,      // signed 32-bit
    Float32,    // 32-bit float, nominal range -1...1
};

// Bytes of one sample of `type`.
std::size_t bytesPerSample(SampleType type);

// The format a capture device delivers: its own rate, channel count and
// sample type. A sample rate of 0 means there is no usable device.
struct InputFormat {
    double sampleRate = 0;
    int channels = 0;
    SampleType type = SampleType::Float32;

    std::size_t bytesPerFrame() const { return bytesPerSample(type) * static_cast<std::size_t>(channels); }
    friend bool operator==(const InputFormat&, const InputFormat&) = default;
};

// One buffer handed from the capture thread to the recorder: `frames`
// interleaved frames in `format`, valid only during the call.
struct InputBuffer {
    const void* data = nullptr;
    std::uint32_t frames = 0;
    InputFormat format;
};

// The format every recording is turned into: 32-bit float, mono, 16 kHz.
inline constexpr double kTargetSampleRate = 16000.0;
inline constexpr int kTargetChannels = 1;

// A finished recording: its samples in the target format and the largest
// absolute sample among them (0 for digital silence).
struct RecordedAudio {
    std::vector<float> samples;
    float peak = 0.0f;
};

// The most frames one buffer from the capture path holds (it hands on each
// fragment as it arrives, so buffers are usually much smaller), and the
// headroom added to each buffer's computed output size.
inline constexpr std::uint32_t kCaptureBufferFrames = 4096;
inline constexpr std::uint32_t kOutputHeadroomFrames = 32;

// The size of the fragments a capture asks the sound server for: the first
// audio of a recording is in hand this long after the capture starts.
inline constexpr int kCaptureFragmentMs = 10;

}  // namespace sayvane
