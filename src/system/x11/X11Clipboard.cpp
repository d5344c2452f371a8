#include "system/x11/X11Clipboard.h"

#include "config/Log.h"

#include <algorithm>
#include <utility>

namespace sayvane::x11 {

X11Clipboard::X11Clipboard(QByteArray displayName, bool bridged, Clock& clock)
    : m_selections(std::move(displayName)), m_bridged(bridged), m_clock(clock)
{
    for (int index = 0; index < 2; ++index) {
        m_waitLimit[index] = clock.createTimer();
        m_waitLimit[index]->setSingleShot(true);
        m_waitLimit[index]->setCallback([this, index] { settle(index, false); });
    }
    m_selections.open();
    m_selections.setListReport([this](Selection selection, quint64 offer) {
        const int index = indexOf(selection);
        m_listed[index] = std::max(m_listed[index], offer);
        if (m_waiting[index] && offer == m_offer[index])
            settle(index, true);
    });
    m_selections.setReadReport([this](Selection selection, quint64 offer) {
        const int index = indexOf(selection);
        if (offer != m_offer[index] || !m_onRead[index])
            return;
        // A copy: the handler may put new text on the selection.
        const ReadHandler handler = m_onRead[index];
        handler();
    });
}

X11Clipboard::~X11Clipboard() = default;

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
    noteWrite(index);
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
    noteWrite(index);
}

void X11Clipboard::noteWrite(int index)
{
    m_offerAtMs[index] = m_clock.monotonicMs();
    // A wait for an earlier offer is over: that offer is gone.
    if (m_waiting[index])
        settle(index, false);
}

void X11Clipboard::whenConfirmed(const Mark& mark, Selection selection, Confirmed then)
{
    const int index = indexOf(selection);
    if (m_waiting[index])
        settle(index, false);
    if (!m_bridged || m_listed[index] == mark.changes) {
        then(true);
        return;
    }
    if (mark.changes != m_offer[index] || !m_selections.isOpen()) {
        then(false);  // nothing of ours there to wait for
        return;
    }
    const qint64 left = kConfirmLimit.count() - (m_clock.monotonicMs() - m_offerAtMs[index]);
    if (left <= 0) {
        then(false);
        return;
    }
    m_waiting[index] = std::move(then);
    m_waitLimit[index]->start(std::chrono::milliseconds(left));
}

void X11Clipboard::settle(int index, bool confirmed)
{
    m_waitLimit[index]->stop();
    // A copy: the handler may write again.
    const Confirmed then = std::exchange(m_waiting[index], {});
    if (then)
        then(confirmed);
}

}  // namespace sayvane::x11
