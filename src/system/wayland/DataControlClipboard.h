#pragma once

#include "system/Clipboard.h"
#include "system/wayland/PipeTransfer.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <map>
#include <memory>

struct zwlr_data_control_device_v1;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

namespace sayvane {
class Clock;
}

namespace sayvane::wayland {

class WaylandConnection;

// The clipboard (and the primary selection) of a Wayland seat through the
// wlr data-control protocol, which wlroots compositors and KWin offer to
// clipboard tools: it sees and sets the selection whatever window has the
// focus. The compositor says when a target asks for our text (the source's
// `send`), so each read is reported once its data has been written, and
// when someone else takes the clipboard (`cancelled`), so stillOurs() needs
// no guessing.
//
// A snapshot reads every type the owner offers through pipes, in parallel,
// each within the size limit and for as long as its owner keeps sending (up
// to kSnapshotLongest); a type that does not arrive in time is left out, and one larger than the limit is named in the
// log and in the snapshot's tooLarge(). Our own offers are answered from
// memory. A restored snapshot offers exactly the types it holds, in their
// order, and is served by this process until someone else copies.
//
// A clipboard manager takes each new selection over and offers the same
// contents as its own: a new selection whose text is exactly the text we
// offered still counts as ours (stillOurs()), so the user's clipboard comes
// back after the paste. Its text is read as soon as it appears.
class DataControlClipboard final : public QObject, public Clipboard {
public:
    // How long an owner may send nothing of a type, and how long a type may
    // take in all while its data keeps coming (a few hundred megabytes).
    static constexpr std::chrono::milliseconds kSnapshotDeadline{1000};
    static constexpr std::chrono::milliseconds kSnapshotLongest{5000};
    static constexpr std::chrono::milliseconds kSendDeadline{5000};
    static constexpr qint64 kTypeLimit = 256 * 1024 * 1024;
    // How long stillOurs() waits, at most, for the text of someone else's
    // new selection when it has not arrived yet.
    static constexpr std::chrono::milliseconds kLikenessWait{250};

    DataControlClipboard(std::shared_ptr<WaylandConnection> connection, Clock& clock);
    ~DataControlClipboard() override;

    // The compositor offers data-control and a seat to use it on.
    static bool isOffered(const WaylandConnection& connection);

    BackendInfo backendInfo() const override;
    void snapshot(Selection selection, SnapshotDone done) override;
    Mark setText(const QString& text, Selection selection = Selection::clipboard, ReadHandler onRead = {}) override;
    bool stillOurs(const Mark& mark, Selection selection = Selection::clipboard) override;
    void restore(const ClipboardSnapshot& snapshot, Selection selection = Selection::clipboard) override;
    bool reportsReads() const override { return true; }

private:
    struct Source;
    struct Listeners;
    friend struct Listeners;

    // Offers `contents` on `selection` (empty: clears it).
    void offer(ClipboardSnapshot contents, Selection selection, ReadHandler onRead);
    void send(Source& source, const QString& mimeType, int fd);
    void setCurrent(Selection selection, zwlr_data_control_offer_v1* offer);
    bool canUse(Selection selection) const;
    // Starts reading the text of the selection's current offer, to compare
    // it with the text we offered there. `othersOffer`: the offer is surely
    // not our own (it came after ours was cancelled).
    void compareWithOurText(int index, bool othersOffer);
    // Whether someone else's current offer on the selection holds exactly
    // the text we offered (waiting briefly for the answer).
    bool holdsOurText(int index);

    std::shared_ptr<WaylandConnection> m_connection;
    Clock& m_clock;
    zwlr_data_control_manager_v1* m_manager = nullptr;
    zwlr_data_control_device_v1* m_device = nullptr;
    bool m_finished = false;
    // Offers introduced by the compositor and the types each lists.
    std::map<zwlr_data_control_offer_v1*, QStringList> m_offers;
    // What each selection holds now (null: nothing, or not known yet).
    zwlr_data_control_offer_v1* m_current[2] = {nullptr, nullptr};
    // Our latest offer on each selection, while it is the selection.
    std::unique_ptr<Source> m_ours[2];
    quint64 m_changes[2] = {0, 0};
    // The text of our latest setText() on each selection (null once we
    // offered anything else there), and how the current offer compares.
    QByteArray m_ourText[2];
    struct Likeness {
        enum class State { unknown, pending, same, different };
        zwlr_data_control_offer_v1* offer = nullptr;
        State state = State::unknown;
        int run = 0;
        QPointer<PipeTransfer> transfer;
    };
    Likeness m_likeness[2];
};

}  // namespace sayvane::wayland
