#include "system/TextInjector.h"

#include "config/Log.h"
#include "core/Clock.h"

namespace sayvane {

TextInjector::TextInjector(Clipboard& clipboard, InputInjector& input, Clock& clock, QObject* parent)
    : QObject(parent), m_clipboard(clipboard), m_input(input), m_clock(clock)
{
}

void TextInjector::sendWhenModifiersReleased(InputInjector::Chord chord, qint64 deadlineMs,
                                             std::function<void()> after)
{
    // Polls on timers, so the main thread keeps running.
    if (m_input.anyModifierHeld() && m_clock.monotonicMs() < deadlineMs) {
        m_clock.singleShot(kModifierPoll, this, [this, chord, deadlineMs, after = std::move(after)]() mutable {
            sendWhenModifiersReleased(chord, deadlineMs, std::move(after));
        });
        return;
    }
    m_input.sendChord(chord);
    if (after)
        after();
}

TextInjector::Outcome TextInjector::insert(const QString& text)
{
    if (text.isEmpty())
        return Outcome::copiedToClipboard;

    // Ask before the clipboard is touched. A focus the backend cannot ask
    // for counts as a focused window.
    InputInjector::Focus focus;
    if (m_input.capabilities().queryFocus)
        focus = m_input.focusedWindow();
    else
        focus.exists = true;

    const auto chord = focus.isTerminal ? InputInjector::Chord::ctrlShiftV : InputInjector::Chord::ctrlV;
    const bool pasted = focus.exists;
    if (!pasted)
        Log::log(QStringLiteral("insert: no focused text element — left transcript on clipboard"));

    m_clipboard.snapshot(Clipboard::Selection::clipboard, [this, text, chord, pasted](ClipboardSnapshot snapshot) {
        const Clipboard::Mark mark = m_clipboard.setText(text);
        const qint64 deadline = m_clock.monotonicMs() + kModifierWaitLimit.count();
        // The chord goes out in every case, focus or not.
        if (!pasted) {
            sendWhenModifiersReleased(chord, deadline, {});
            return;
        }
        sendWhenModifiersReleased(chord, deadline, [this, snapshot = std::move(snapshot), mark]() mutable {
            m_clock.singleShot(kRestoreDelay, this, [this, snapshot = std::move(snapshot), mark] {
                if (m_clipboard.stillOurs(mark))
                    m_clipboard.restore(snapshot);
            });
        });
    });
    return pasted ? Outcome::pasted : Outcome::copiedToClipboard;
}

}  // namespace sayvane
