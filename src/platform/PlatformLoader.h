#pragma once

#include "platform/PlatformServices.h"

#include <QMap>
#include <QString>

namespace sayvane {

class Clock;

// Builds the platform services for the session this process runs in. It
// looks at the session once (Session::detect()) and picks one backend per
// service by what the session offers and what this build contains:
//
//   keys         x11 (XInput2 raw key events; X11 sessions)
//                | evdev (the keyboards in /dev/input; Wayland sessions)
//                | trigger (Wayland, no keyboard readable: the key comes
//                  only from the D-Bus trigger)     | none
//   paste        x11 (XTest chords, focus, modifiers; X11 sessions)
//                | wtype | portal | uinput (Wayland sessions: the first
//                  chord sender that works here, the others behind it;
//                  the focus from the compositor's window list where it
//                  has one)                             | none
//   clipboard    data-control (wlr data-control; wlroots, KWin)
//                | x11 (own connection and thread; X11, and Wayland
//                  through XWayland)                    | none
//   pill         x11 (override-redirect window)         | standard | none
//   permissions  keyboard access: x11 (raw key events, XInput 2) | evdev
//                (a keyboard in /dev/input may be read), following the key
//                source                                 | none
//   sleep        logind (system bus)                    | none
//   audio        pulse (libpulse)                       | none
//   notices      freedesktop (session bus)              | window | none
//
// Each service has a chooser of its own (KeysChooser, PasteChooser, ...)
// over what the session offers (SessionOffer, looked at once).
//
// SAYVANE_BACKENDS overrides the choice for tests and for users who want a
// service off: a comma-separated list of service=backend, e.g.
// "keys=none,clipboard=none" or "pill=standard". A backend that is not
// built in or cannot work here becomes the service's null backend with the
// reason.
class PlatformLoader final {
public:
    // What the services are for: a running Sayvane, or a look at what it
    // would use (`--check`), where nothing is started that could ask the
    // user anything, even while an event loop runs.
    enum class Use { run, look };

    static PlatformServices load(Clock& clock, Use use = Use::run);
    static PlatformServices load(const Session& session, Clock& clock, const QString& overrides, Use use = Use::run);

    // "keys=none, pill=x11" -> {keys: none, pill: x11}; unknown entries are
    // kept (and then fail as "no such backend").
    static QMap<QString, QString> parseOverrides(const QString& text);

    static constexpr const char* kOverrideVariable = "SAYVANE_BACKENDS";
};

}  // namespace sayvane
