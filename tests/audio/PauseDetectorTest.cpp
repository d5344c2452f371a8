#include "audio/PauseDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

using namespace sayvane;

namespace {

constexpr double kRate = 16000.0;
constexpr std::size_t kFiveSeconds = 5 * 16000;

// One stretch of a test recording: a 220 Hz tone of `amplitude` (0 for
// silence) lasting `seconds`.
struct Stretch {
    double seconds;
    double amplitude;
};

// Tones and silences in a row, over a steady background noise of `noise`
// (peak amplitude, 0 for none).
std::vector<float> recording(const std::vector<Stretch>& stretches, double noise = 0.0)
{
    std::vector<float> out;
    std::uint32_t seed = 12345;
    for (const Stretch& s : stretches) {
        const auto n = static_cast<std::size_t>(std::lround(s.seconds * kRate));
        for (std::size_t i = 0; i < n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double random = (double(seed >> 8) / double(1u << 24)) * 2.0 - 1.0;
            const double t = double(out.size()) / kRate;
            out.push_back(float(s.amplitude * std::sin(2 * std::numbers::pi * 220.0 * t) + noise * random));
        }
    }
    return out;
}

// Feeds the recording as the microphone would (in 100 ms chunks), cutting
// wherever the detector allows a piece of at least five seconds, and gives
// the cuts in seconds.
std::vector<double> cutsOf(const std::vector<float>& samples)
{
    PauseDetector detector;
    std::vector<double> cuts;
    std::size_t last = 0;
    for (std::size_t at = 0; at < samples.size(); at += 1600) {
        const std::size_t n = std::min<std::size_t>(1600, samples.size() - at);
        detector.feed(std::span(samples).subspan(at, n));
        if (const auto cut = detector.nextCut(last, kFiveSeconds)) {
            EXPECT_GT(*cut, last);
            EXPECT_LE(*cut, detector.samplesSeen());
            cuts.push_back(double(*cut) / kRate);
            last = *cut;
        }
    }
    return cuts;
}

// Whether `at` (seconds) falls inside a silence of the stretches.
bool inSilence(const std::vector<Stretch>& stretches, double at)
{
    double t = 0;
    for (const Stretch& s : stretches) {
        if (at >= t && at < t + s.seconds)
            return s.amplitude == 0.0;
        t += s.seconds;
    }
    return false;
}

struct CutCase {
    const char* name;
    std::vector<Stretch> stretches;
    double noise;
    std::vector<double> cuts;  // where they are expected, ±30 ms
};

}  // namespace

TEST(PauseDetectorTest, CutsFallInPausesOnceAPieceIsLongEnough)
{
    const std::vector<CutCase> cases{
        // The pause at 3 s comes too early for a piece; the one at 6.5 s is
        // cut in the middle of its first 300 ms; the one at 11.1 s is less
        // than five seconds after that cut.
        {"loud speech", {{3, 0.3}, {0.5, 0}, {3, 0.3}, {0.6, 0}, {4, 0.3}, {0.5, 0}, {2, 0.3}}, 0.0, {6.65}},
        {"over a noisy room", {{3, 0.3}, {0.5, 0}, {3, 0.3}, {0.6, 0}, {4, 0.3}, {0.5, 0}, {2, 0.3}}, 0.01, {6.65}},
        {"a quiet speaker", {{3, 0.03}, {0.5, 0}, {3, 0.03}, {0.6, 0}, {4, 0.03}}, 0.0, {6.65}},
        // Several pieces in a row, each at the first pause after five seconds.
        {"a long dictation",
         {{5.5, 0.2}, {0.7, 0}, {5.5, 0.2}, {0.7, 0}, {5.5, 0.2}, {0.7, 0}, {2, 0.2}},
         0.002,
         {5.65, 11.85, 18.05}},
        // Breaths shorter than 300 ms are no pauses.
        {"short gaps only",
         {{4, 0.3}, {0.2, 0}, {4, 0.3}, {0.2, 0}, {4, 0.3}, {0.2, 0}, {4, 0.3}, {0.25, 0}, {4, 0.3}},
         0.0,
         {}},
        // A pause is clearly below the speech: a softer passage is not one.
        {"softer speech", {{6, 0.3}, {1, 0.15}, {3, 0.3}}, 0.0, {}},
        // Nothing said: nothing to send.
        {"silence", {{12, 0}}, 0.001, {}},
        {"shorter than a piece", {{2, 0.3}, {0.5, 0}, {1.5, 0.3}, {0.5, 0}}, 0.0, {}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> cuts = cutsOf(recording(c.stretches, c.noise));
        ASSERT_EQ(cuts.size(), c.cuts.size());
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            EXPECT_NEAR(cuts[i], c.cuts[i], 0.03) << "cut " << i;
            EXPECT_TRUE(inSilence(c.stretches, cuts[i])) << "cut " << i << " at " << cuts[i];
        }
    }
}

TEST(PauseDetectorTest, ATalkWithoutPausesIsCutOnceAtItsQuietestPointNearTwentyFiveSeconds)
{
    // Thirty seconds of tone, a little softer for 100 ms at 24.0 s (less
    // than a pause) and for 100 ms at 21 s, outside the last two seconds.
    const std::vector<Stretch> stretches{{21, 0.3}, {0.1, 0.12}, {2.9, 0.3}, {0.1, 0.1}, {5.9, 0.3}};
    const std::vector<double> cuts = cutsOf(recording(stretches));
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_NEAR(cuts[0], 24.05, 0.03);
}

TEST(PauseDetectorTest, KnowsWhetherTheRestHoldsSpeech)
{
    PauseDetector detector;
    const std::vector<float> samples = recording({{3, 0.3}, {2, 0}});
    detector.feed(samples);
    EXPECT_TRUE(detector.hasSpeech(0));
    EXPECT_FALSE(detector.hasSpeech(3 * 16000 + 1600));
    EXPECT_EQ(detector.samplesSeen(), samples.size());
    EXPECT_EQ(detector.frameCount(), samples.size() / PauseDetector::kFrameSamples);
    // Odd chunk sizes measure the same frames.
    PauseDetector chunked;
    for (std::size_t at = 0; at < samples.size(); at += 777)
        chunked.feed(std::span(samples).subspan(at, std::min<std::size_t>(777, samples.size() - at)));
    ASSERT_EQ(chunked.frameCount(), detector.frameCount());
    for (std::size_t f = 0; f < detector.frameCount(); ++f)
        ASSERT_EQ(chunked.frameIsQuiet(f), detector.frameIsQuiet(f)) << f;
    detector.reset();
    EXPECT_EQ(detector.samplesSeen(), 0u);
    EXPECT_FALSE(detector.nextCut(0, 0));
}
