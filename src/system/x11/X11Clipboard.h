#pragma once

#include "system/Clipboard.h"

#include <QObject>

namespace sayvane::x11 {

// The CLIPBOARD and PRIMARY selections of the X display through Qt's xcb
// clipboard. Qt answers other clients' requests for what we own from the
// event loop, so setText() returns at once; the snapshot is read
// synchronously and completes before snapshot() returns. Qt does not tell
// when a target has fetched our text, so reads are never reported.
class X11Clipboard final : public QObject, public Clipboard {
public:
    X11Clipboard();

    BackendInfo backendInfo() const override { return {QStringLiteral("x11"), {}}; }
    void snapshot(Selection selection, SnapshotDone done) override;
    Mark setText(const QString& text, Selection selection = Selection::clipboard, ReadHandler onRead = {}) override;
    bool stillOurs(const Mark& mark, Selection selection = Selection::clipboard) override;
    void restore(const ClipboardSnapshot& snapshot, Selection selection = Selection::clipboard) override;

private:
    quint64 m_changes[2] = {0, 0};
};

}  // namespace sayvane::x11
