#pragma once

#include "core/BackendInfo.h"

#include <QString>

namespace sayvane {

// What TextInjector needs from the window system besides the clipboard: who
// has the keyboard focus, whether a modifier key is physically held, and a
// synthetic paste chord sent to the focused window. Backends say which of
// the three they can do: a focus that cannot be asked counts as a focused
// window, modifiers that cannot be asked count as released.
class InputInjector : public PlatformBackend {
public:
    struct Focus {
        // A real window has the keyboard focus.
        bool exists = false;
        // Its window class (WM_CLASS, "instance/class") or, under Wayland,
        // its app id, when known.
        QString windowClass;
        // The focused window is a terminal emulator, which pastes with
        // Ctrl+Shift+V rather than Ctrl+V.
        bool isTerminal = false;
    };

    struct Capabilities {
        bool queryFocus = false;
        bool queryModifiers = false;
        bool sendChord = false;
    };

    enum class Chord { ctrlV, ctrlShiftV };

    ~InputInjector() override;

    virtual Capabilities capabilities() const = 0;
    virtual Focus focusedWindow() = 0;
    virtual bool anyModifierHeld() = 0;
    // Sends key-down and key-up of the chord, in order, without delay.
    // Does nothing when events cannot be synthesised here.
    virtual void sendChord(Chord chord) = 0;
};

// True when a window class (WM_CLASS instance or class name) belongs to a
// terminal emulator.
bool isTerminalWindowClass(const QString& instanceName, const QString& className);
// True when a Wayland app id (or the class of an XWayland window) belongs to
// a terminal emulator.
bool isTerminalAppId(const QString& appId);

}  // namespace sayvane
