#include "system/wayland/DataControlClipboard.h"

#include "config/Log.h"
#include "core/Clock.h"
#include "system/wayland/PipeTransfer.h"
#include "system/wayland/WaylandConnection.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <QSet>

#include <fcntl.h>
#include <unistd.h>

namespace sayvane::wayland {

namespace {

int indexOf(Clipboard::Selection selection) { return selection == Clipboard::Selection::primary ? 1 : 0; }

// The types a plain text is offered under: what Wayland clients ask for,
// and the X11 names XWayland asks for on behalf of X clients (STRING is
// Latin-1, the others UTF-8).
const QStringList& textTypes()
{
    static const QStringList types = {
        QStringLiteral("text/plain;charset=utf-8"),
        QStringLiteral("text/plain"),
        QStringLiteral("UTF8_STRING"),
        QStringLiteral("STRING"),
        QStringLiteral("TEXT"),
    };
    return types;
}

}  // namespace

// One of our offers: what it holds, and who wants to know of its reads.
struct DataControlClipboard::Source {
    zwlr_data_control_source_v1* proxy = nullptr;
    DataControlClipboard* owner = nullptr;
    Clipboard::Selection selection = Clipboard::Selection::clipboard;
    ClipboardSnapshot contents;
    std::shared_ptr<ReadHandler> onRead;

    ~Source()
    {
        if (proxy)
            zwlr_data_control_source_v1_destroy(proxy);
    }
};

struct DataControlClipboard::Listeners {
    static void offerType(void* data, zwlr_data_control_offer_v1* offer, const char* mimeType)
    {
        auto* self = static_cast<DataControlClipboard*>(data);
        const auto it = self->m_offers.find(offer);
        if (it != self->m_offers.end())
            it->second.append(QString::fromUtf8(mimeType));
    }

    static void dataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        static const zwlr_data_control_offer_v1_listener listener = {&offerType};
        auto* self = static_cast<DataControlClipboard*>(data);
        self->m_offers[offer] = {};
        zwlr_data_control_offer_v1_add_listener(offer, &listener, self);
    }

    static void selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        static_cast<DataControlClipboard*>(data)->setCurrent(Selection::clipboard, offer);
    }

    static void primarySelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        static_cast<DataControlClipboard*>(data)->setCurrent(Selection::primary, offer);
    }

    static void finished(void* data, zwlr_data_control_device_v1*)
    {
        // The seat went away; nothing can be done through this device.
        static_cast<DataControlClipboard*>(data)->m_finished = true;
    }

    static void send(void* data, zwlr_data_control_source_v1*, const char* mimeType, int32_t fd)
    {
        auto* source = static_cast<Source*>(data);
        source->owner->send(*source, QString::fromUtf8(mimeType), fd);
    }

    static void cancelled(void* data, zwlr_data_control_source_v1*)
    {
        // Someone else has taken the selection: our offer is over.
        auto* source = static_cast<Source*>(data);
        DataControlClipboard* owner = source->owner;
        const int index = indexOf(source->selection);
        if (owner->m_ours[index].get() == source)
            owner->m_ours[index].reset();
    }
};

DataControlClipboard::DataControlClipboard(std::shared_ptr<WaylandConnection> connection, Clock& clock)
    : m_connection(std::move(connection)), m_clock(clock)
{
    static const zwlr_data_control_device_v1_listener deviceListener = {
        &Listeners::dataOffer,
        &Listeners::selection,
        &Listeners::finished,
        &Listeners::primarySelection,
    };
    m_manager =
        static_cast<zwlr_data_control_manager_v1*>(m_connection->bind(&zwlr_data_control_manager_v1_interface, 2));
    if (m_manager && m_connection->seat()) {
        m_device = zwlr_data_control_manager_v1_get_data_device(m_manager, m_connection->seat());
        zwlr_data_control_device_v1_add_listener(m_device, &deviceListener, this);
    }
    m_connection->flush();
}

DataControlClipboard::~DataControlClipboard()
{
    m_ours[0].reset();
    m_ours[1].reset();
    for (const auto& [offer, types] : m_offers)
        zwlr_data_control_offer_v1_destroy(offer);
    if (m_device)
        zwlr_data_control_device_v1_destroy(m_device);
    if (m_manager)
        zwlr_data_control_manager_v1_destroy(m_manager);
    m_connection->flush();
}

bool DataControlClipboard::isOffered(const WaylandConnection& connection)
{
    return connection.offers(zwlr_data_control_manager_v1_interface.name) && connection.seat();
}

BackendInfo DataControlClipboard::backendInfo() const
{
    if (!m_device)
        return {QStringLiteral("data-control"), tr("the compositor offers no clipboard control for this seat")};
    return {QStringLiteral("data-control"), {}};
}

bool DataControlClipboard::canUse(Selection selection) const
{
    if (!m_device || m_finished || !m_connection->isAlive())
        return false;
    // The primary selection came with version 2.
    return selection == Selection::clipboard || zwlr_data_control_device_v1_get_version(m_device) >= 2;
}

void DataControlClipboard::setCurrent(Selection selection, zwlr_data_control_offer_v1* offer)
{
    const int index = indexOf(selection);
    zwlr_data_control_offer_v1* previous = m_current[index];
    m_current[index] = offer;
    // An offer is valid until the next selection event; one that no longer
    // stands for either selection is destroyed.
    if (previous && previous != offer && previous != m_current[1 - index]) {
        for (Likeness& likeness : m_likeness) {
            if (likeness.offer == previous)
                likeness = Likeness{nullptr, Likeness::State::unknown, likeness.run + 1, nullptr};
        }
        m_offers.erase(previous);
        zwlr_data_control_offer_v1_destroy(previous);
    }
    // Someone else's offer after ours: perhaps a clipboard manager taking our
    // text over. Its text is read now, while the manager is quick to answer.
    if (offer && !m_ours[index] && !m_ourText[index].isNull())
        compareWithOurText(index, true);
}

void DataControlClipboard::compareWithOurText(int index, bool othersOffer)
{
    Likeness& likeness = m_likeness[index];
    zwlr_data_control_offer_v1* offer = m_current[index];
    likeness = Likeness{offer, Likeness::State::different, likeness.run + 1, nullptr};
    if (!offer || m_ourText[index].isNull())
        return;
    // The UTF-8 forms of plain text we offer; a manager keeps at least one.
    QString type;
    const QStringList& listed = m_offers[offer];
    for (const char* candidate : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"}) {
        if (listed.contains(QLatin1String(candidate))) {
            type = QLatin1String(candidate);
            break;
        }
    }
    int fds[2];
    if (type.isEmpty() || ::pipe2(fds, O_CLOEXEC) != 0)
        return;
    zwlr_data_control_offer_v1_receive(offer, type.toUtf8().constData(), fds[1]);
    ::close(fds[1]);
    m_connection->flush();
    likeness.state = Likeness::State::pending;
    const int run = likeness.run;
    // Anything longer than our text is not our text.
    likeness.transfer = PipeTransfer::read(
        fds[0], m_ourText[index].size(), kSnapshotDeadline, m_clock,
        [this, index, run, othersOffer](PipeTransfer::End end, QByteArray data) {
            Likeness& compared = m_likeness[index];
            if (compared.run != run)
                return;
            compared.state = end == PipeTransfer::End::complete && data == m_ourText[index]
                ? Likeness::State::same
                : Likeness::State::different;
            // Someone else's text replaced ours: a later copy of our text is
            // the user's, and new selections need no more reading.
            if (compared.state == Likeness::State::different && othersOffer)
                m_ourText[index] = QByteArray();
        },
        this);
}

bool DataControlClipboard::holdsOurText(int index)
{
    if (m_ourText[index].isNull())
        return false;
    if (m_likeness[index].offer != m_current[index] || !m_current[index]) {
        // The new owner's selection may be on its way behind its `cancelled`.
        m_connection->roundtrip(int(kLikenessWait.count()));
        if (m_ours[index] || !m_current[index])
            return m_ours[index] != nullptr;
        if (m_likeness[index].offer != m_current[index])
            compareWithOurText(index, false);
    }
    Likeness& likeness = m_likeness[index];
    if (likeness.state == Likeness::State::pending && likeness.transfer)
        likeness.transfer->waitFor(kLikenessWait);
    return likeness.state == Likeness::State::same;
}

void DataControlClipboard::snapshot(Selection selection, SnapshotDone done)
{
    const int index = indexOf(selection);
    if (canUse(selection))
        m_connection->dispatchPending();
    if (!canUse(selection) || m_ours[index] || !m_current[index]) {
        // Nothing to read, or our own offer: answered from what we hold.
        ClipboardSnapshot held = m_ours[index] && canUse(selection) ? m_ours[index]->contents : ClipboardSnapshot();
        if (done)
            done(std::move(held));
        return;
    }

    zwlr_data_control_offer_v1* offer = m_current[index];
    QStringList types;
    for (const QString& type : m_offers[offer]) {
        if (!ClipboardSnapshot::isTransferTarget(type) && !types.contains(type))
            types.append(type);
    }
    struct Gathering {
        QStringList types;
        std::map<QString, QByteArray> data;
        QSet<QString> tooLarge;
        int left = 0;
        SnapshotDone done;
    };
    auto gathering = std::make_shared<Gathering>();
    gathering->types = types;
    gathering->done = std::move(done);
    const auto finish = [gathering] {
        ClipboardSnapshot snapshot;
        for (const QString& type : gathering->types) {
            const auto it = gathering->data.find(type);
            if (it != gathering->data.end()) {
                snapshot.append(type, it->second);
            } else if (gathering->tooLarge.contains(type)) {
                Log::log(QStringLiteral("insert: the clipboard's %1 is larger than %2 MB — it cannot be kept")
                             .arg(type)
                             .arg(kTypeLimit / (1024 * 1024)));
                snapshot.addTooLarge(type);
            } else {
                snapshot.addUnread(type);
            }
        }
        if (gathering->done)
            gathering->done(std::move(snapshot));
    };

    for (const QString& type : types) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            continue;
        zwlr_data_control_offer_v1_receive(offer, type.toUtf8().constData(), fds[1]);
        // The request holds its own copy of the descriptor.
        ::close(fds[1]);
        ++gathering->left;
        PipeTransfer::read(
            fds[0], kTypeLimit, kSnapshotDeadline, m_clock,
            [gathering, type, finish](PipeTransfer::End end, QByteArray data) {
                if (end == PipeTransfer::End::complete && !data.isNull())
                    gathering->data[type] = std::move(data);
                else if (end == PipeTransfer::End::tooLarge)
                    gathering->tooLarge.insert(type);
                if (--gathering->left == 0)
                    finish();
            },
            this, kSnapshotLongest);
    }
    m_connection->flush();
    if (gathering->left == 0)
        finish();
}

Clipboard::Mark DataControlClipboard::setText(const QString& text, Selection selection, ReadHandler onRead)
{
    ClipboardSnapshot contents;
    const QByteArray utf8 = text.toUtf8();
    for (const QString& type : textTypes())
        contents.append(type, type == QLatin1String("STRING") ? text.toLatin1() : utf8);
    offer(std::move(contents), selection, std::move(onRead));
    m_ourText[indexOf(selection)] = utf8;
    return {m_changes[indexOf(selection)]};
}

bool DataControlClipboard::stillOurs(const Mark& mark, Selection selection)
{
    if (!canUse(selection))
        return false;
    // A `cancelled` that has arrived but not been handled counts.
    m_connection->dispatchPending();
    const int index = indexOf(selection);
    if (m_changes[index] != mark.changes)
        return false;
    // Our offer, or a clipboard manager's copy of exactly our text.
    return m_ours[index] != nullptr || holdsOurText(index);
}

void DataControlClipboard::restore(const ClipboardSnapshot& snapshot, Selection selection)
{
    offer(snapshot, selection, {});
}

void DataControlClipboard::offer(ClipboardSnapshot contents, Selection selection, ReadHandler onRead)
{
    static const zwlr_data_control_source_v1_listener sourceListener = {&Listeners::send, &Listeners::cancelled};
    const int index = indexOf(selection);
    ++m_changes[index];
    m_ourText[index] = QByteArray();
    m_likeness[index] = Likeness{nullptr, Likeness::State::unknown, m_likeness[index].run + 1, nullptr};
    if (!canUse(selection))
        return;
    std::unique_ptr<Source> source;
    if (!contents.isEmpty()) {
        source = std::make_unique<Source>();
        source->owner = this;
        source->selection = selection;
        source->contents = std::move(contents);
        if (onRead)
            source->onRead = std::make_shared<ReadHandler>(std::move(onRead));
        source->proxy = zwlr_data_control_manager_v1_create_data_source(m_manager);
        for (const auto& [type, data] : source->contents.formats())
            zwlr_data_control_source_v1_offer(source->proxy, type.toUtf8().constData());
        zwlr_data_control_source_v1_add_listener(source->proxy, &sourceListener, source.get());
    }
    zwlr_data_control_source_v1* proxy = source ? source->proxy : nullptr;
    if (selection == Selection::primary)
        zwlr_data_control_device_v1_set_primary_selection(m_device, proxy);
    else
        zwlr_data_control_device_v1_set_selection(m_device, proxy);
    // The offer it replaces gets no more requests from us.
    m_ours[index] = std::move(source);
    m_connection->flush();
}

void DataControlClipboard::send(Source& source, const QString& mimeType, int fd)
{
    QByteArray data;
    bool found = false;
    for (const auto& [type, bytes] : source.contents.formats()) {
        if (type == mimeType) {
            data = bytes;
            found = true;
            break;
        }
    }
    if (!found) {
        ::close(fd);
        return;
    }
    // Each complete delivery is a read; the caller tells the target's from
    // earlier ones (a clipboard manager's) by their time.
    std::shared_ptr<ReadHandler> onRead = source.onRead;
    PipeTransfer::write(
        fd, std::move(data), kSendDeadline, m_clock,
        [onRead](bool complete) {
            if (complete && onRead && *onRead)
                (*onRead)();
        },
        this);
}

}  // namespace sayvane::wayland
