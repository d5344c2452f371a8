#pragma once

#include "system/InputInjector.h"

#include <QList>

#include <functional>

namespace sayvane {

// An input injector for tests: the focus and the modifier state are set by
// the test, and every chord "sent" is recorded.
class RecordingInputInjector final : public InputInjector {
public:
    Focus focus;
    bool modifierHeld = false;
    // Whether the focus and the modifiers can be asked about at all (a
    // Wayland desktop without a window list, a seat without readable
    // keyboards).
    bool canQueryFocus = true;
    bool canQueryModifiers = true;
    // Whether a chord can be sent at all, and whether one sent fails on
    // its way (a sender that gave up).
    bool canSend = true;
    bool chordFails = false;
    // When true, a chord's report waits for reportChord() (a sender that
    // takes its time, like a child process).
    bool holdChordReports = false;
    ChordSent heldReport;
    void reportChord()
    {
        if (ChordSent report = std::exchange(heldReport, nullptr))
            report(!chordFails);
    }
    QList<Chord> chords;
    int focusQueries = 0;
    // Called at each chord, e.g. to note the time it was sent.
    std::function<void(Chord)> onChord;

    BackendInfo backendInfo() const override { return {QStringLiteral("recording"), {}}; }
    Capabilities capabilities() const override { return {canQueryFocus, canQueryModifiers, canSend}; }
    Focus focusedWindow() override
    {
        ++focusQueries;
        return focus;
    }
    bool anyModifierHeld() override { return modifierHeld; }
    // Another modifier is held besides the one asked about.
    bool otherModifierHeldToo = false;
    bool otherModifierHeld(int) override { return modifierHeld && otherModifierHeldToo; }
    void sendChord(Chord chord) override
    {
        chords.append(chord);
        if (onChord)
            onChord(chord);
    }
    void sendChordThen(Chord chord, ChordSent sent) override
    {
        sendChord(chord);
        if (holdChordReports)
            heldReport = std::move(sent);
        else if (sent)
            sent(!chordFails);
    }
    QString chordAdvice() const override
    {
        return canSend && !chordFails ? QString() : QStringLiteral("install the paste keys");
    }
};

}  // namespace sayvane
