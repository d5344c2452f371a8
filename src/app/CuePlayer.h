#pragma once

#include <QString>

struct ca_context;

namespace sayvane {

// Plays the short cue sounds and the alert beep through libcanberra, which
// hands them to the sound server without blocking. The cue files ship in
// <prefix>/share/sayvane/sounds/; a missing file plays nothing.
class CuePlayer final {
public:
    // The cues of a dictation: it started listening, it stopped (the
    // recording goes on to transcription), it was cancelled.
    enum class Cue { start, stop, cancel };

    CuePlayer();
    ~CuePlayer();
    CuePlayer(const CuePlayer&) = delete;
    CuePlayer& operator=(const CuePlayer&) = delete;

    void play(Cue cue);
    // The desktop's alert sound (canberra's "bell" event).
    void beep();

    // The name of a cue's sound: "Pop", "Tink" or "Bottle".
    static QString soundName(Cue cue);
    // The file a cue's sound is in (.../sounds/pop.wav for start). The file
    // may not exist.
    static QString soundFile(Cue cue);
    // <executable dir>/../share/sayvane
    static QString dataDir();

private:
    bool ensureContext();

    ca_context* m_context = nullptr;
    bool m_failed = false;
};

}  // namespace sayvane
