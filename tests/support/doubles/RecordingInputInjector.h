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
    QList<Chord> chords;
    int focusQueries = 0;
    // Called at each chord, e.g. to note the time it was sent.
    std::function<void(Chord)> onChord;

    BackendInfo backendInfo() const override { return {QStringLiteral("recording"), {}}; }
    Capabilities capabilities() const override { return {true, true, true}; }
    Focus focusedWindow() override
    {
        ++focusQueries;
        return focus;
    }
    bool anyModifierHeld() override { return modifierHeld; }
    void sendChord(Chord chord) override
    {
        chords.append(chord);
        if (onChord)
            onChord(chord);
    }
};

}  // namespace sayvane
