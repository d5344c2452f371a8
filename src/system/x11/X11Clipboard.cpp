#include "system/x11/X11Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace sayvane::x11 {

namespace {

QClipboard::Mode modeOf(Clipboard::Selection selection)
{
    return selection == Clipboard::Selection::primary ? QClipboard::Selection : QClipboard::Clipboard;
}

int indexOf(Clipboard::Selection selection) { return selection == Clipboard::Selection::primary ? 1 : 0; }

}  // namespace

X11Clipboard::X11Clipboard()
{
    // Counts every change of the selections, from this process or another.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                ++m_changes[0];
            else if (mode == QClipboard::Selection)
                ++m_changes[1];
        });
    }
}

void X11Clipboard::snapshot(Selection selection, SnapshotDone done)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    ClipboardSnapshot snapshot = ClipboardSnapshot::take(clipboard ? clipboard->mimeData(modeOf(selection)) : nullptr);
    if (done)
        done(std::move(snapshot));
}

Clipboard::Mark X11Clipboard::setText(const QString& text, Selection selection, ReadHandler)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        auto* data = new QMimeData;
        data->setText(text);
        clipboard->setMimeData(data, modeOf(selection));
    }
    return {m_changes[indexOf(selection)]};
}

bool X11Clipboard::stillOurs(const Mark& mark, Selection selection)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Someone wrote to the selection since our write: their contents win.
    // Another client's write shows as lost ownership at once, before its
    // change notice has arrived; a write from this process only counts.
    if (!clipboard || m_changes[indexOf(selection)] != mark.changes)
        return false;
    return selection == Selection::primary ? clipboard->ownsSelection() : clipboard->ownsClipboard();
}

void X11Clipboard::restore(const ClipboardSnapshot& snapshot, Selection selection)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    if (snapshot.isEmpty())
        clipboard->clear(modeOf(selection));
    else
        clipboard->setMimeData(snapshot.toMimeData(), modeOf(selection));
}

}  // namespace sayvane::x11
