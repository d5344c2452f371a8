#pragma once

#include <QString>

namespace sayvane {

// What TextInjector needs from the window system besides the clipboard: who
// has the keyboard focus, whether a modifier key is physically held, and a
// synthetic paste chord sent to the focused window.
class InputInjector {
public:
    struct Focus {
        // A real window has the keyboard focus.
        bool exists = false;
        // Its window class (WM_CLASS, "instance/class"), when known.
        QString windowClass;
        // The focused window is a terminal emulator, which pastes with
        // Ctrl+Shift+V rather than Ctrl+V.
        bool isTerminal = false;
    };

    enum class Chord { ctrlV, ctrlShiftV };

    virtual ~InputInjector();

    virtual Focus focusedWindow() = 0;
    virtual bool anyModifierHeld() = 0;
    // Sends key-down and key-up of the chord, in order, without delay.
    // Does nothing when events cannot be synthesised here.
    virtual void sendChord(Chord chord) = 0;
};

// True when a window class (WM_CLASS instance or class name) belongs to a
// terminal emulator.
bool isTerminalWindowClass(const QString& instanceName, const QString& className);

}  // namespace sayvane
