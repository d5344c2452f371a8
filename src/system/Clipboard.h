#pragma once

#include "core/BackendInfo.h"
#include "system/ClipboardSnapshot.h"

#include <QString>

#include <chrono>
#include <functional>

namespace sayvane {

// The desktop's clipboard as the text injector and the tray menu use it.
// Backends: x11/ (the X selections, also through XWayland), wayland/ (the
// compositor's data-control protocol), null/ (nothing), and the recording
// double of the tests. Main thread only.
class Clipboard : public PlatformBackend {
public:
    // The selection an operation works on: `primary` is the X11 PRIMARY
    // selection (middle click, Shift+Insert in the xterm family).
    enum class Selection { clipboard, primary };

    // Identifies the state of a selection right after one of our writes.
    struct Mark {
        quint64 changes = 0;
    };

    using SnapshotDone = std::function<void(ClipboardSnapshot)>;
    // `confirmed` is false when the desktop said nothing within the limit.
    using Confirmed = std::function<void(bool confirmed)>;
    // Called once the target has read the text of this offer.
    using ReadHandler = std::function<void()>;

    ~Clipboard() override;

    // Copies every format the selection offers and hands the copy to `done`,
    // on the main thread, possibly before this call returns. A backend that
    // has to ask another program takes a few hundred milliseconds at most,
    // never blocking the main thread, and names what did not arrive in time
    // in the copy's unread(); `done` always runs once.
    virtual void snapshot(Selection selection, SnapshotDone done) = 0;
    // Offers `text` as plain text on `selection` and returns the mark of the
    // new state; a target asking for it from now on gets it. `onRead` runs
    // when a target has read the text (each time), for backends that can
    // tell; others never call it.
    virtual Mark setText(const QString& text, Selection selection = Selection::clipboard, ReadHandler onRead = {}) = 0;
    // Whether anyone has written to the selection since `mark` (this
    // process or another) or it has changed hands. A clipboard manager's copy
    // of exactly the text we offered may count as ours (data-control).
    virtual bool stillOurs(const Mark& mark, Selection selection = Selection::clipboard) = 0;
    // Puts a snapshot back; an empty one clears the selection.
    virtual void restore(const ClipboardSnapshot& snapshot, Selection selection = Selection::clipboard) = 0;
    // Whether this backend ever calls a ReadHandler.
    virtual bool reportsReads() const { return false; }

    // The longest wait for whenConfirmed().
    static constexpr std::chrono::milliseconds kConfirmLimit{300};
    // Calls `then` once the desktop's own clipboard offers the state of
    // `mark` to every window, or kConfirmLimit after the write that made it
    // when the desktop gives no sign (false then). Where a write is in
    // place for everyone when setText() returns (data-control, a plain X
    // server), at once; a compositor that takes an XWayland selection over
    // does it in its own time. Possibly before this call returns.
    virtual void whenConfirmed(const Mark& mark, Selection selection, Confirmed then)
    {
        Q_UNUSED(mark);
        Q_UNUSED(selection);
        then(true);
    }
};

}  // namespace sayvane
