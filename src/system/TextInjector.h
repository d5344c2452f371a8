#pragma once

#include <QString>

namespace sayvane {

class Clock;
class InputInjector;

// Puts a finished transcript into the focused application the way a user
// would: through the clipboard and a synthetic paste chord, putting the
// user's earlier clipboard back one second later unless someone else has
// used the clipboard meanwhile. Without a focused window the transcript is
// left on the clipboard. No instances and no state of its own.
namespace TextInjector {

enum class Outcome { pasted, copiedToClipboard };

// Main thread only; returns at once. The chord waits (polling, up to 2 s)
// until no modifier key is physically held, since a still-held Alt would
// turn Ctrl+V into Ctrl+Alt+V; the restore runs 1 s after the chord.
Outcome insert(const QString& text);

// The backend and clock insert() uses; by default the session's backend and
// Clock::system(). Tests point them at a RecordingInputInjector and a
// ManualClock; pass null to go back to the defaults. Not owned.
void setBackendForTesting(InputInjector* backend);
void setClockForTesting(Clock* clock);

}  // namespace TextInjector

}  // namespace sayvane
