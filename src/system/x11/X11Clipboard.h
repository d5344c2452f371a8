#pragma once

#include "core/Clock.h"
#include "system/Clipboard.h"
#include "system/x11/X11Selections.h"

#include <chrono>
#include <memory>

namespace sayvane::x11 {

// The CLIPBOARD and PRIMARY selections of the X display, owned and read on
// a connection and thread of our own (X11Selections). setText() and
// restore() have taken the selection when they return; a snapshot asks the
// owner for each format in turn and completes later, within a budget of a
// few hundred milliseconds in all: a format the owner does not hand over in
// time is logged and left out. Reads of our text by a target are reported.
//
// Bridged (the X server is XWayland): the compositor takes each new owner's
// selection over for its native windows in its own time, asking the owner
// for the list of targets first; whenConfirmed() waits for that request.
class X11Clipboard final : public Clipboard {
public:
    static constexpr std::chrono::milliseconds kSnapshotBudget{400};

    explicit X11Clipboard(QByteArray displayName = QByteArray(), bool bridged = false, Clock& clock = Clock::system());
    ~X11Clipboard() override;

    BackendInfo backendInfo() const override { return {QStringLiteral("x11"), {}}; }
    void snapshot(Selection selection, SnapshotDone done) override;
    Mark setText(const QString& text, Selection selection = Selection::clipboard, ReadHandler onRead = {}) override;
    bool stillOurs(const Mark& mark, Selection selection = Selection::clipboard) override;
    void restore(const ClipboardSnapshot& snapshot, Selection selection = Selection::clipboard) override;
    bool reportsReads() const override { return true; }
    void whenConfirmed(const Mark& mark, Selection selection, Confirmed then) override;

private:
    static int indexOf(Selection selection) { return selection == Selection::primary ? 1 : 0; }
    void noteWrite(int index);
    void settle(int index, bool confirmed);

    X11Selections m_selections;
    // Our latest offer on each selection and who wants to hear of its reads.
    quint64 m_offer[2] = {0, 0};
    ReadHandler m_onRead[2];

    const bool m_bridged;
    Clock& m_clock;
    // When each selection's latest offer was made, and the latest offer
    // whose targets someone has asked for.
    qint64 m_offerAtMs[2] = {0, 0};
    quint64 m_listed[2] = {0, 0};
    // A confirmation waited for on each selection.
    Confirmed m_waiting[2];
    std::unique_ptr<Timer> m_waitLimit[2];
};

}  // namespace sayvane::x11
