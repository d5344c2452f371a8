#include "system/TextInjector.h"

#include "config/Log.h"
#include "core/Clock.h"
#include "system/ClipboardSnapshot.h"
#include "system/SystemBackends.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace sayvane::TextInjector {

namespace {

constexpr std::chrono::milliseconds kRestoreDelay{1000};
constexpr std::chrono::milliseconds kModifierWaitLimit{2000};
constexpr std::chrono::milliseconds kModifierPoll{15};

InputInjector* g_testBackend = nullptr;
Clock* g_testClock = nullptr;

InputInjector& backend()
{
    if (g_testBackend)
        return *g_testBackend;
    static std::unique_ptr<InputInjector> sessionBackend = SystemBackends::createInputInjector();
    return *sessionBackend;
}

Clock& clock() { return g_testClock ? *g_testClock : Clock::system(); }

void restore(const ClipboardSnapshot& snapshot, quint64 expectedCount)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Someone wrote to the clipboard since our write: their contents win.
    // Another client's write shows as lost ownership at once, before its
    // change notice has arrived; a write from this process only counts.
    if (!clipboard || clipboardChangeCount() != expectedCount)
        return;
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !clipboard->ownsClipboard())
        return;
    if (snapshot.isEmpty())
        clipboard->clear();
    else
        clipboard->setMimeData(snapshot.toMimeData());
}

// Sends the chord once no modifier is held (or the wait limit passed), then
// runs `after`. Polls on timers, so the main thread keeps running.
void sendWhenModifiersReleased(InputInjector::Chord chord, qint64 deadlineMs,
                               std::function<void()> after)
{
    InputInjector& input = backend();
    Clock& time = clock();
    if (input.anyModifierHeld() && time.monotonicMs() < deadlineMs) {
        time.singleShot(kModifierPoll, QGuiApplication::clipboard(),
                        [chord, deadlineMs, after = std::move(after)]() mutable {
                            sendWhenModifiersReleased(chord, deadlineMs, std::move(after));
                        });
        return;
    }
    input.sendChord(chord);
    if (after)
        after();
}

}  // namespace

Outcome insert(const QString& text)
{
    if (text.isEmpty())
        return Outcome::copiedToClipboard;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return Outcome::copiedToClipboard;

    // Ask before the clipboard is touched.
    const InputInjector::Focus focus = backend().focusedWindow();

    clipboardChangeCount();  // starts the counter before our own write
    ClipboardSnapshot snapshot = ClipboardSnapshot::take(clipboard->mimeData(QClipboard::Clipboard));

    auto* data = new QMimeData;
    data->setText(text);
    clipboard->setMimeData(data, QClipboard::Clipboard);
    const quint64 countAfterWrite = clipboardChangeCount();

    const auto chord =
        focus.isTerminal ? InputInjector::Chord::ctrlShiftV : InputInjector::Chord::ctrlV;
    const qint64 deadline = clock().monotonicMs() + kModifierWaitLimit.count();

    // The chord goes out in every case, focus or not.
    if (!focus.exists) {
        sendWhenModifiersReleased(chord, deadline, {});
        Log::log(QStringLiteral("insert: no focused text element — left transcript on clipboard"));
        return Outcome::copiedToClipboard;
    }
    sendWhenModifiersReleased(
        chord, deadline, [snapshot = std::move(snapshot), countAfterWrite]() mutable {
            clock().singleShot(kRestoreDelay, QGuiApplication::clipboard(),
                               [snapshot = std::move(snapshot), countAfterWrite] {
                                   restore(snapshot, countAfterWrite);
                               });
        });
    return Outcome::pasted;
}

void setBackendForTesting(InputInjector* injector) { g_testBackend = injector; }
void setClockForTesting(Clock* testClock) { g_testClock = testClock; }

}  // namespace sayvane::TextInjector
