#pragma once

#include <QString>

struct ca_context;

namespace sayvane {

// Plays the short cue sounds and the alert beep through libcanberra, which
// hands them to the sound server without blocking. The cue files ship in
// <prefix>/share/sayvane/sounds/; a missing file plays nothing.
class CuePlayer final {
public:
    CuePlayer();
    ~CuePlayer();
    CuePlayer(const CuePlayer&) = delete;
    CuePlayer& operator=(const CuePlayer&) = delete;

    // "Pop", "Tink" or "Bottle"; any other name plays nothing.
    void play(const QString& name);
    // The desktop's alert sound (canberra's "bell" event).
    void beep();

    // The file a cue name maps to ("Pop" -> .../sounds/pop.wav), or empty
    // for an unknown name. The file may not exist.
    static QString soundFile(const QString& name);
    // <executable dir>/../share/sayvane
    static QString dataDir();

private:
    bool ensureContext();

    ca_context* m_context = nullptr;
    bool m_failed = false;
};

}  // namespace sayvane
