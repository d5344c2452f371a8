#pragma once

#include "system/Clipboard.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace sayvane {

// A clipboard for tests: it holds a snapshot per selection, notes every
// text set on it, lets the test play another program writing to it, and
// can hold a snapshot back until the test releases it (a slow owner), or
// say it is unavailable, as the null clipboard does.
class RecordingClipboard final : public Clipboard {
public:
    // Every text set through setText(), in order.
    QStringList writes;
    // When true, snapshot() waits for completeSnapshots().
    bool deferSnapshots = false;
    // Set: the backend reports this reason for not working here.
    QString unavailableReason;
    // When true, whenConfirmed() waits for confirm().
    bool deferConfirmations = false;

    BackendInfo backendInfo() const override { return {QStringLiteral("recording"), unavailableReason}; }

    void snapshot(Selection selection, SnapshotDone done) override
    {
        if (deferSnapshots)
            m_pending.append({selection, std::move(done)});
        else if (done)
            done(m_contents[index(selection)]);
    }
    Mark setText(const QString& text, Selection selection, ReadHandler onRead) override
    {
        writes << text;
        put(selection, ClipboardSnapshot::ofText(text));
        m_owned[index(selection)] = true;
        m_onRead[index(selection)] = std::move(onRead);
        return {m_changes[index(selection)]};
    }
    bool stillOurs(const Mark& mark, Selection selection) override
    {
        return m_owned[index(selection)] && m_changes[index(selection)] == mark.changes;
    }
    void restore(const ClipboardSnapshot& snapshot, Selection selection) override
    {
        put(selection, snapshot);
        m_owned[index(selection)] = true;
        ++restores;
    }
    bool reportsReads() const override { return true; }
    void whenConfirmed(const Mark&, Selection, Confirmed then) override
    {
        if (deferConfirmations)
            m_confirmations.append(std::move(then));
        else
            then(true);
    }
    // The desktop confirms (or, false, gives up on) what is waited for.
    void confirm(bool confirmed = true)
    {
        const auto pending = std::move(m_confirmations);
        m_confirmations.clear();
        for (const Confirmed& then : pending)
            then(confirmed);
    }

    // Another program takes the selection with these contents.
    void writeElsewhere(const ClipboardSnapshot& contents, Selection selection = Selection::clipboard)
    {
        put(selection, contents);
        m_owned[index(selection)] = false;
    }
    // The target reads what we offer.
    void readByTarget(Selection selection = Selection::clipboard)
    {
        if (auto handler = m_onRead[index(selection)])
            handler();
    }
    void completeSnapshots()
    {
        const auto pending = std::move(m_pending);
        m_pending.clear();
        for (const auto& [selection, done] : pending)
            if (done)
                done(m_contents[index(selection)]);
    }

    const ClipboardSnapshot& contents(Selection selection = Selection::clipboard) const
    {
        return m_contents[index(selection)];
    }
    QString text(Selection selection = Selection::clipboard) const { return contents(selection).text(); }
    int restores = 0;

private:
    static int index(Selection selection) { return selection == Selection::primary ? 1 : 0; }
    void put(Selection selection, const ClipboardSnapshot& contents)
    {
        m_contents[index(selection)] = contents;
        ++m_changes[index(selection)];
    }

    ClipboardSnapshot m_contents[2];
    quint64 m_changes[2] = {0, 0};
    bool m_owned[2] = {false, false};
    ReadHandler m_onRead[2];
    QList<QPair<Selection, SnapshotDone>> m_pending;
    QList<Confirmed> m_confirmations;
};

}  // namespace sayvane
