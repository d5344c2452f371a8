#include "system/x11/X11Clipboard.h"

#include "config/Log.h"

namespace sayvane::x11 {

X11Clipboard::X11Clipboard(QByteArray displayName) : m_selections(std::move(displayName))
{
    m_selections.open();
    m_selections.setReadReport([this](Selection selection, quint64 offer) {
        const int index = indexOf(selection);
        if (offer != m_offer[index] || !m_onRead[index])
            return;
        // A copy: the handler may put new text on the selection.
        const ReadHandler handler = m_onRead[index];
        handler();
    });
}

void X11Clipboard::snapshot(Selection selection, SnapshotDone done)
{
    m_selections.read(selection, kSnapshotBudget, [selection, done = std::move(done)](ClipboardSnapshot snapshot) {
        if (!snapshot.isComplete())
            Log::log(QStringLiteral("insert: the %1 owner did not answer in time — skipped %2")
                         .arg(selection == Selection::primary ? QStringLiteral("PRIMARY") : QStringLiteral("CLIPBOARD"),
                              snapshot.unread().join(QStringLiteral(", "))));
        if (done)
            done(std::move(snapshot));
    });
}

Clipboard::Mark X11Clipboard::setText(const QString& text, Selection selection, ReadHandler onRead)
{
    const int index = indexOf(selection);
    m_offer[index] = m_selections.own(selection, X11Selections::textOffer(text));
    m_onRead[index] = std::move(onRead);
    return {m_offer[index]};
}

bool X11Clipboard::stillOurs(const Mark& mark, Selection selection)
{
    // A later write of ours, or another client taking the selection.
    return mark.changes == m_offer[indexOf(selection)] && m_selections.owns(selection);
}

void X11Clipboard::restore(const ClipboardSnapshot& snapshot, Selection selection)
{
    const int index = indexOf(selection);
    m_onRead[index] = {};
    m_offer[index] = snapshot.isEmpty() ? m_selections.clear(selection)
                                        : m_selections.own(selection, X11Selections::offerOf(snapshot));
}

}  // namespace sayvane::x11
