#pragma once

#include <QByteArray>

#include <functional>

class QObject;

namespace sayvane {

// The two privacy permissions Sayvane depends on, as this desktop has them.
// The global key listener and the paste need "accessibility": on X11, a
// display that offers XInput 2.0 or later and XTest. Linux desktops have no
// per-application microphone consent, so the microphone is always
// authorized.
namespace Permissions {

// Whether Sayvane may listen to the keyboard and synthesise keys here.
bool accessibilityTrusted();
// The same check; there is no system prompt to show on this desktop.
bool accessibilityTrustedWithPrompt();
// The check against one X display (empty: $DISPLAY).
bool x11InputAccessAvailable(const QByteArray& displayName);

enum class MicrophoneStatus { notDetermined, restricted, denied, authorized };
MicrophoneStatus microphoneStatus();

// Asks for microphone access; `done` gets the answer on the main thread, on
// a later turn of the event loop (never from inside this call), unless
// `context` is gone by then.
void requestMicrophoneAccess(QObject* context, std::function<void(bool granted)> done);

}  // namespace Permissions

}  // namespace sayvane
