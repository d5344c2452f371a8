#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace sayvane {

// Finds the pauses of a recording as it grows, so that it can be cut into
// pieces that never end inside speech. The samples (16 kHz mono float) are
// fed in as they arrive and measured in frames of 20 ms: a frame's energy is
// compared with an adaptive noise floor (which follows quiet frames down at
// once and rises slowly, so that a fan or a busy room becomes the floor) and
// with the speech level (the loudest recent frames, decaying slowly). A
// frame is quiet when it is clearly below the speech level and near the
// floor; a pause is at least kPauseFrames quiet frames in a row.
//
// Cheap enough for the main thread: one pass over each sample, and a few
// bytes kept per frame (a minute is 3000 frames).
class PauseDetector final {
public:
    static constexpr std::size_t kFrameSamples = 320;  // 20 ms
    static constexpr std::size_t kPauseFrames = 15;    // 300 ms
    // With no pause for this long since the last cut, the piece is cut at
    // the quietest kQuietestFrames of the last kQuietestSearchFrames.
    static constexpr std::size_t kForcedCutSamples = 25 * 16000;
    static constexpr std::size_t kQuietestFrames = 5;          // 100 ms
    static constexpr std::size_t kQuietestSearchFrames = 100;  // 2 s
    // A piece holds at least this much speech, or it is not cut.
    static constexpr std::size_t kMinSpeechFrames = 10;

    // Forgets everything fed: a new recording.
    void reset();
    // Measures the next samples of the recording.
    void feed(std::span<const float> samples);
    // Samples fed so far.
    std::size_t samplesSeen() const { return m_seen; }

    // Where the recording may be cut next, a sample index, when the audio
    // since `from` (the last cut) is at least `minSamples` long and ends in
    // a pause: the middle of the pause's first kPauseFrames frames, at or
    // after from + minSamples. Without a pause for kForcedCutSamples since
    // `from`, the middle of the quietest 100 ms of the last 2 s. Nothing
    // when neither, or when the audio since `from` holds no speech.
    std::optional<std::size_t> nextCut(std::size_t from, std::size_t minSamples) const;
    // Whether the samples from `from` to the end of what was fed hold
    // speech (a few frames that are not quiet and well above the floor).
    bool hasSpeech(std::size_t from) const;

    // The frame classification, for tests and measurements.
    bool frameIsQuiet(std::size_t frame) const { return m_frames.at(frame).quiet; }
    std::size_t frameCount() const { return m_frames.size(); }

private:
    struct Frame {
        float db = 0;
        bool quiet = false;
        bool speech = false;
        // Quiet frames in a row, ending with this one.
        unsigned short quietRun = 0;
        // Speech frames from the first frame up to this one.
        std::size_t speechSoFar = 0;
    };

    void measureFrame(double sumOfSquares);
    std::size_t speechFramesBetween(std::size_t firstFrame, std::size_t endFrame) const;

    std::vector<Frame> m_frames;
    std::size_t m_seen = 0;
    double m_partialSum = 0;
    std::size_t m_partialCount = 0;
    float m_floor = 0;
    float m_speech = 0;
};

}  // namespace sayvane
