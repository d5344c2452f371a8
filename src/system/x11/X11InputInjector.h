#pragma once

#include "system/InputInjector.h"
#include "system/x11/X11Display.h"

namespace sayvane::x11 {

// Focus query, physical modifier state and XTest paste chords on a private
// connection, opened on first use and again after the server went away.
class X11InputInjector final : public InputInjector {
public:
    explicit X11InputInjector(QByteArray displayName = QByteArray());

    BackendInfo backendInfo() const override { return {QStringLiteral("x11"), {}}; }
    Capabilities capabilities() const override { return {true, true, true}; }

    // A real window has the focus: not None, not PointerRoot, not the root,
    // not the window manager's own check window, and mapped. The window
    // class is read from the focused window or its nearest ancestor that has
    // one (terminals often focus an inner window); a _NET_WM_PID of this
    // process on the way marks it as ours.
    Focus focusedWindow() override;
    // Some key of the modifier map is physically down (XQueryKeymap).
    bool anyModifierHeld() override;
    bool otherModifierHeld(int evdevCode) override;
    // Control_L [Shift_L] v, or Shift_L Insert: down, then up in reverse
    // order; key codes looked up from key symbols so any layout works.
    void sendChord(Chord chord) override;

private:
    bool ensureOpen();
    // Some key of the modifier map other than `keycode` is down.
    bool modifierHeldBesides(int keycode);

    X11Display m_display;
    bool m_hasXTest = false;
};

}  // namespace sayvane::x11
