#include "system/SystemBackends.h"

#include "system/x11/X11InputInjector.h"
#include "system/x11/X11KeyEventSource.h"

namespace sayvane::SystemBackends {

// X11 is the only backend so far. Without a reachable X display the X11
// backends fail the way callers expect: the key source does not open and the
// injector finds no focus and sends nothing.
std::unique_ptr<KeyEventSource> createKeyEventSource(Clock& clock)
{
    return std::make_unique<x11::X11KeyEventSource>(clock);
}

std::unique_ptr<InputInjector> createInputInjector()
{
    return std::make_unique<x11::X11InputInjector>();
}

}  // namespace sayvane::SystemBackends
