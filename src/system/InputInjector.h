#pragma once

#include "core/BackendInfo.h"

#include <QList>
#include <QString>

#include <functional>

namespace sayvane {

// What TextInjector needs from the window system besides the clipboard: who
// has the keyboard focus, whether a modifier key is physically held, and a
// synthetic paste chord sent to the focused window. Backends say which of
// the three they can do: a focus that cannot be asked counts as a focused
// window, modifiers that cannot be asked count as released.
class InputInjector : public PlatformBackend {
public:
    // The paste chords. Shift+Insert pastes the PRIMARY selection, the
    // others the clipboard.
    enum class Chord { ctrlV, ctrlShiftV, shiftInsert };

    struct Focus {
        // A real window has the keyboard focus.
        bool exists = false;
        // Its window class (WM_CLASS, "instance/class") or, under Wayland,
        // its app id, when known.
        QString windowClass;
        // The chord that pastes there: Ctrl+V, or what a terminal emulator
        // takes instead.
        Chord pasteChord = Chord::ctrlV;
        // The window belongs to this program.
        bool isOurs = false;
        // Names the window for as long as it exists (an X11 window id, a
        // compositor's toplevel), so that a later focus can be compared
        // with this one; empty when the backend cannot tell windows apart.
        QString window;
    };

    struct Capabilities {
        bool queryFocus = false;
        bool queryModifiers = false;
        bool sendChord = false;
    };

    ~InputInjector() override;

    virtual Capabilities capabilities() const = 0;
    virtual Focus focusedWindow() = 0;
    virtual bool anyModifierHeld() = 0;
    // Whether a modifier key other than the one of `evdevCode` is
    // physically held; false where the backend cannot tell them apart.
    virtual bool otherModifierHeld(int evdevCode)
    {
        (void)evdevCode;
        return false;
    }
    // Sends key-down and key-up of the chord, in order, without delay.
    // Does nothing when events cannot be synthesised here.
    virtual void sendChord(Chord chord) = 0;

    // Sends the chord and tells `sent` whether it went out, on the main
    // thread, possibly before this call returns. Backends that send at once
    // keep this one, which trusts sendChord().
    using ChordSent = std::function<void(bool sent)>;
    virtual void sendChordThen(Chord chord, ChordSent sent);
    // Why no chord can be sent right now, in words that say how to change
    // that (empty when one can).
    virtual QString chordAdvice() const;

    // The evdev codes (KEY_* of <linux/input-event-codes.h>) of the keys a
    // chord presses, in the order they go down.
    static QList<int> evdevCodesOf(Chord chord);
};

// The paste chord of a window class (WM_CLASS instance and class name), as
// the program ships: Ctrl+Shift+V for the terminal emulators that paste the
// clipboard with it, Shift+Insert for the xterm family, which has no
// clipboard key and pastes PRIMARY with it; Ctrl+V for everything else.
InputInjector::Chord pasteChordFor(const QString& instanceName, const QString& className);
// The same for a Wayland app id (an XWayland window's app id is its class).
InputInjector::Chord pasteChordForAppId(const QString& appId);

}  // namespace sayvane
