#include "audio/PauseDetector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sayvane {

namespace {

// Below this a frame is silence whatever the levels around it.
constexpr float kSilenceDb = -70.0f;
constexpr float kLowestDb = -100.0f;
// A quiet frame is at least this far below the speech level ...
constexpr float kBelowSpeechDb = 12.0f;
// ... and in the lower part of the range between floor and speech.
constexpr float kFloorShare = 0.4f;
constexpr float kFloorMarginDb = 6.0f;
// How fast the floor rises through louder frames, and the speech level
// sinks through quieter ones, per frame (0.5 dB and 1 dB a second).
constexpr float kFloorRiseDb = 0.01f;
constexpr float kSpeechDecayDb = 0.02f;
// Where the floor starts (a quiet room), so that a recording that begins
// with speech does not take the speech for the floor.
constexpr float kStartFloorDb = -60.0f;
// A frame is speech when it is this far above the floor and not quiet.
constexpr float kSpeechAboveFloorDb = 10.0f;

}  // namespace

void PauseDetector::reset()
{
    m_frames.clear();
    m_seen = 0;
    m_partialSum = 0;
    m_partialCount = 0;
    m_floor = 0;
    m_speech = 0;
}

void PauseDetector::feed(std::span<const float> samples)
{
    for (const float s : samples) {
        const double v = std::isfinite(s) ? double(s) : 0.0;
        m_partialSum += v * v;
        if (++m_partialCount == kFrameSamples) {
            measureFrame(m_partialSum);
            m_partialSum = 0;
            m_partialCount = 0;
        }
    }
    m_seen += samples.size();
}

void PauseDetector::measureFrame(double sumOfSquares)
{
    const double meanSquare = sumOfSquares / double(kFrameSamples);
    const float db = meanSquare > 1e-10 ? std::max(kLowestDb, float(10.0 * std::log10(meanSquare))) : kLowestDb;
    if (m_frames.empty()) {
        m_floor = std::min(db, kStartFloorDb);
        m_speech = db;
    } else {
        m_floor = db < m_floor ? db : std::min(db, m_floor + kFloorRiseDb);
        m_speech = db > m_speech ? db : std::max(db, m_speech - kSpeechDecayDb);
    }
    const float threshold = m_floor + std::max(kFloorMarginDb, kFloorShare * (m_speech - m_floor));
    Frame frame;
    frame.db = db;
    frame.quiet = db < kSilenceDb || (db < m_speech - kBelowSpeechDb && db < threshold);
    frame.speech = !frame.quiet && db > m_floor + kSpeechAboveFloorDb;
    frame.speechSoFar = (m_frames.empty() ? 0 : m_frames.back().speechSoFar) + (frame.speech ? 1 : 0);
    if (frame.quiet) {
        const unsigned short before = m_frames.empty() ? 0 : m_frames.back().quietRun;
        frame.quietRun = before == std::numeric_limits<unsigned short>::max() ? before : before + 1;
    }
    m_frames.push_back(frame);
}

std::size_t PauseDetector::speechFramesBetween(std::size_t firstFrame, std::size_t endFrame) const
{
    endFrame = std::min(endFrame, m_frames.size());
    if (firstFrame >= endFrame)
        return 0;
    const std::size_t before = firstFrame > 0 ? m_frames[firstFrame - 1].speechSoFar : 0;
    return m_frames[endFrame - 1].speechSoFar - before;
}

bool PauseDetector::hasSpeech(std::size_t from) const
{
    return speechFramesBetween(from / kFrameSamples, m_frames.size()) >= kMinSpeechFrames;
}

std::optional<std::size_t> PauseDetector::nextCut(std::size_t from, std::size_t minSamples) const
{
    const std::size_t firstFrame = (from + kFrameSamples - 1) / kFrameSamples;
    const std::size_t earliest = from + minSamples;
    // The middle of a pause's first 300 ms, counted back from the frame that
    // completes them.
    constexpr std::size_t kBack = kPauseFrames / 2;
    for (std::size_t f = firstFrame + kPauseFrames - 1; f < m_frames.size(); ++f) {
        if (m_frames[f].quietRun < kPauseFrames)
            continue;
        const std::size_t cut = (f - kBack) * kFrameSamples;
        if (cut < earliest || speechFramesBetween(firstFrame, f) < kMinSpeechFrames)
            continue;
        return cut;
    }
    const std::size_t endFrame = m_frames.size();
    if (endFrame * kFrameSamples < from + kForcedCutSamples || !hasSpeech(from))
        return std::nullopt;
    // No pause: the quietest 100 ms of the last 2 s.
    const std::size_t searchFrom = std::max(firstFrame, endFrame - std::min(endFrame, kQuietestSearchFrames));
    double best = std::numeric_limits<double>::infinity();
    std::size_t bestFrame = searchFrom;
    for (std::size_t f = searchFrom; f + kQuietestFrames <= endFrame; ++f) {
        double energy = 0;
        for (std::size_t i = f; i < f + kQuietestFrames; ++i)
            energy += std::pow(10.0, m_frames[i].db / 10.0);
        if (energy < best) {
            best = energy;
            bestFrame = f;
        }
    }
    return (bestFrame * kFrameSamples) + (kQuietestFrames * kFrameSamples) / 2;
}

}  // namespace sayvane
