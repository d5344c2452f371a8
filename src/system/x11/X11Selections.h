#pragma once

#include "system/Clipboard.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace sayvane::x11 {

// The CLIPBOARD and PRIMARY selections of an X display, owned and read
// through a connection of our own and served by a thread of its own, so
// that neither a slow or silent owner elsewhere nor a Qt widget of this
// process reading what we own can stop the main thread.
//
// Taking and giving up a selection happen on the caller's thread and are
// done when the call returns (one round trip to the server, never to
// another client). Reading is asynchronous: each format is asked of its
// owner in turn until a time budget runs out; the formats that did not
// arrive in time are named in the snapshot's unread() list. Results and
// read reports arrive on the thread that made this object, from its event
// loop.
class X11Selections final {
public:
    using Selection = Clipboard::Selection;

    // One target we offer: its name, the type and unit size of its data.
    struct Entry {
        QByteArray target;
        QByteArray type;
        int bits = 8;
        QByteArray data;
    };
    using Offer = QList<Entry>;

    using ReadDone = std::function<void(ClipboardSnapshot)>;
    // A target asked for the data of our offer number `offer` (not only for
    // the list of targets).
    using ReadReport = std::function<void(Selection selection, quint64 offer)>;

    explicit X11Selections(QByteArray displayName = QByteArray());
    ~X11Selections();
    X11Selections(const X11Selections&) = delete;
    X11Selections& operator=(const X11Selections&) = delete;

    // Connects and starts the thread; false when the display cannot be
    // reached. Every later call fails quietly then.
    bool open();
    bool isOpen() const;

    // Becomes the owner of `selection` with `offer` (TARGETS and MULTIPLE
    // are answered besides); returns the offer's number, new at each call.
    quint64 own(Selection selection, Offer offer);
    // Leaves `selection` without an owner, whoever had it; returns a new
    // offer number, as own() does.
    quint64 clear(Selection selection);
    // Whether the server names our window as the owner now.
    bool owns(Selection selection);
    // Copies every format the selection offers (our own offer straight
    // from memory) and calls `done` once, within about `budget`.
    void read(Selection selection, std::chrono::milliseconds budget, ReadDone done);
    void setReadReport(ReadReport report);
    // A client asked for the list of targets of our offer number `offer`
    // only (as a compositor bridging the X selection to its own clients
    // does when the owner changes).
    void setListReport(ReadReport report);

    // The text targets of a plain text: UTF8_STRING, the text/plain names,
    // STRING (Latin-1) and TEXT.
    static Offer textOffer(const QString& text);
    // A snapshot offered again: every format with the type it came with.
    // Text that came without the X names of text gets them added.
    static Offer offerOf(const ClipboardSnapshot& snapshot);

private:
    class Worker;
    QByteArray m_displayName;
    QObject m_context;
    std::unique_ptr<Worker> m_worker;
    ReadReport m_report;
    ReadReport m_listReport;
    quint64 m_offers = 0;
};

}  // namespace sayvane::x11
