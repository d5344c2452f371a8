#pragma once

#include <functional>

class QObject;

namespace sayvane {

// The microphone permission as this desktop has it. Linux desktops have no
// per-application microphone consent, so the microphone is always
// authorized. Keyboard access ("accessibility") is a platform service: see
// PermissionProbe.
namespace Permissions {

enum class MicrophoneStatus { notDetermined, restricted, denied, authorized };
MicrophoneStatus microphoneStatus();

// Asks for microphone access; `done` gets the answer on the main thread, on
// a later turn of the event loop (never from inside this call), unless
// `context` is gone by then.
void requestMicrophoneAccess(QObject* context, std::function<void(bool granted)> done);

}  // namespace Permissions

}  // namespace sayvane
