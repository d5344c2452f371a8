#pragma once

#include "audio/AudioClip.h"

#include <QJsonObject>

namespace sayvane {

// What, besides its text, says that a recording may have held no speech. A
// speech model writes "Thank you." or "Bye." for silence and noise, but a
// user says these too: the phrase list of TranscriptCleaner applies only
// where one of these says the recording may have been silence.
class SilenceEvidence final {
public:
    // The loudest stretch of kWindowSeconds of a recording whose root mean
    // square stays below this (about -34 dBFS) is quiet: room noise, a
    // breath, a click, never a spoken word close to a microphone.
    static constexpr float kQuietLevel = 0.02f;
    static constexpr double kWindowSeconds = 0.1;

    // True when no stretch of the recording is louder than kQuietLevel.
    static bool isQuiet(const AudioClip& clip);

    // True when the engine itself doubted that the answer is speech: a
    // verbose answer with a segment whose no-speech probability is above
    // whisper's threshold, or whose tokens' average log probability is at or
    // below its threshold, or a segment that held only markers. An answer
    // without segments says nothing.
    static bool engineDoubts(const QJsonObject& answer);
};

}  // namespace sayvane
