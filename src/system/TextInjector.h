#pragma once

#include "system/Clipboard.h"
#include "system/InputInjector.h"

#include <QObject>
#include <QString>

namespace sayvane {

class Clock;

// Puts a finished transcript into the focused application the way a user
// would: through the clipboard and a synthetic paste chord, putting the
// user's earlier clipboard back one second later unless someone else has
// used the clipboard meanwhile. Without a focused window the transcript is
// left on the clipboard. Main thread only.
class TextInjector final : public QObject {
    Q_OBJECT

public:
    enum class Outcome { pasted, copiedToClipboard };

    static constexpr std::chrono::milliseconds kRestoreDelay{1000};
    static constexpr std::chrono::milliseconds kModifierWaitLimit{2000};
    static constexpr std::chrono::milliseconds kModifierPoll{15};

    TextInjector(Clipboard& clipboard, InputInjector& input, Clock& clock, QObject* parent = nullptr);

    // Returns at once. The chord waits (polling, up to 2 s) until no
    // modifier key is physically held, since a still-held Alt would turn
    // Ctrl+V into Ctrl+Alt+V; the restore runs 1 s after the chord.
    Outcome insert(const QString& text);

private:
    void sendWhenModifiersReleased(InputInjector::Chord chord, qint64 deadlineMs, std::function<void()> after);

    Clipboard& m_clipboard;
    InputInjector& m_input;
    Clock& m_clock;
};

}  // namespace sayvane
