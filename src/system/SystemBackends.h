#pragma once

#include "system/InputInjector.h"
#include "system/KeyEventSource.h"

#include <QByteArray>

#include <memory>

namespace sayvane {

class Clock;

// Makes the window-system backends for the session Sayvane runs in. Today
// that is X11 (the display named by DISPLAY); a session without one gets
// backends that fail cleanly (the key source does not open, there is no
// focus and nothing is sent).
namespace SystemBackends {

// `clock` drives the key source's timers (auto-repeat of held keys).
std::unique_ptr<KeyEventSource> createKeyEventSource(Clock& clock);
std::unique_ptr<InputInjector> createInputInjector();

}  // namespace SystemBackends

}  // namespace sayvane
