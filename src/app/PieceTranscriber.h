#pragma once

#include "audio/AudioClip.h"
#include "config/Config.h"
#include "transcription/EngineControl.h"
#include "transcription/RequestAbort.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace sayvane {

class Clock;
class RecorderControl;
class Timer;

// Transcribes a dictation in pieces while the user still speaks, so that
// little is left to do at the release. The running recording is watched a
// few times a second (PauseDetector); once the sound since the last cut is
// at least kMinPieceSamples long and ends in a pause, that piece goes to the
// transcriber with the end of the text so far as its prompt (after the
// custom words), and at the release only the rest is sent. The texts are
// joined in order as one answer.
//
// Never slower than one request: the engine takes one request at a time, so
// when a piece is still in flight as the next one is due, or a piece took
// longer than it lasts, no more pieces are cut and the rest goes as one at
// the release. A dictation shorter than the first piece is one request, as
// without pieces. When any piece fails, the whole recording is transcribed
// again in one request. Main thread only.
class PieceTranscriber final {
public:
    static constexpr std::size_t kMinPieceSamples = 5 * 16000;
    static constexpr std::chrono::milliseconds kWatchInterval{200};
    // How much of the text so far goes into the prompt of the next piece.
    static constexpr int kPromptChars = 200;

    // Sends one piece or the whole recording with the dictation's settings.
    using Send = std::function<void(const AudioClip& clip, const Config& config, const TranscriptionRequest& request,
                                    EngineControl::Completion completion)>;

    // The pieces of one released dictation, handed to its transcription.
    struct Run;
    using Handoff = std::shared_ptr<Run>;

    PieceTranscriber(Clock& clock, RecorderControl& recorder, Send send);
    ~PieceTranscriber();
    PieceTranscriber(const PieceTranscriber&) = delete;
    PieceTranscriber& operator=(const PieceTranscriber&) = delete;

    // Whether dictations with these settings are sent in pieces.
    static bool enabledFor(const Config& config);

    // A dictation has begun recording: it is watched when its settings ask
    // for pieces. Ends the watch of the one before (not its pieces).
    void begin(const Config& config);
    // The dictation is discarded: its pieces are dropped and their requests
    // ended.
    void cancel();
    // The dictation was released and its recording handed over: the pieces
    // it was cut into, for finish(), or nothing when it was not cut (it is
    // then one request, as without pieces). Dropping the handoff without
    // finishing ends the requests in flight.
    Handoff release();
    // Whether a dictation is being watched now.
    bool isWatching() const { return m_run != nullptr; }

    // The answer for the whole recording (`whole`, which begins with every
    // piece) from its pieces and the rest; `done` runs once.
    static void finish(const Handoff& run, const AudioClip& whole, EngineControl::Completion done);

    // The text of the pieces so far, each time a piece has answered while
    // the dictation still records.
    std::function<void(const QString& text)> onTextSoFar;

    // The prompt of a piece: the custom words, then the end of the text so
    // far (whole words, at most kPromptChars of it).
    static QString promptFor(const QString& customWords, const QString& textSoFar);

private:
    void watch();

    Clock& m_clock;
    RecorderControl& m_recorder;
    Send m_send;
    std::unique_ptr<Timer> m_timer;
    Handoff m_run;
};

}  // namespace sayvane
