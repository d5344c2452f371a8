#include "system/x11/X11Selections.h"

#include <QHash>
#include <QSet>

#include <xcb/xcb.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace sayvane::x11 {

namespace {

using SteadyClock = std::chrono::steady_clock;

int indexOf(Clipboard::Selection selection) { return selection == Clipboard::Selection::primary ? 1 : 0; }

// Larger data goes out in INCR chunks of this size.
constexpr int kIncrChunk = 256 * 1024;
constexpr int kIncrAbove = 1024 * 1024;
// An INCR transfer whose requestor stops taking chunks is given up.
constexpr std::chrono::seconds kIncrSendLimit{10};
// Properties on our window that answers land in, used in turn so that a
// late answer to an earlier request cannot pass for the current one.
constexpr int kPropertyPool = 16;

}  // namespace

class X11Selections::Worker {
public:
    // `onRequested` is told (on the worker's thread) of each request we
    // served for our offer number N on selection index I: for its data
    // (true) or for the list of its targets only (false).
    Worker(xcb_connection_t* connection, xcb_window_t window, int wakeFd, QObject* context,
           std::function<void(int, quint64, bool)> onRequested)
        : onRequested(std::move(onRequested)), c(connection), m_window(window), m_wakeFd(wakeFd), m_context(context)
    {
        m_selections[0] = atom("CLIPBOARD");
        m_selections[1] = XCB_ATOM_PRIMARY;
        for (int i = 0; i < kPropertyPool; ++i)
            m_properties[i] = atom("SAYVANE_SELECTION_" + QByteArray::number(i));
        m_maxDirect = std::min<qint64>(kIncrAbove, qint64(xcb_get_maximum_request_length(c)) * 4 - 256);
        m_thread = std::thread([this] { run(); });
    }

    ~Worker()
    {
        m_stopping = true;
        wake();
        m_thread.join();
        xcb_destroy_window(c, m_window);
        xcb_flush(c);
        xcb_disconnect(c);
        ::close(m_wakeFd);
    }

    // ------------------------------------------------ either thread

    xcb_atom_t atom(const QByteArray& name)
    {
        {
            std::lock_guard lock(m_atomMutex);
            if (auto it = m_atoms.constFind(name); it != m_atoms.constEnd())
                return it.value();
        }
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        if (result != XCB_ATOM_NONE) {
            std::lock_guard lock(m_atomMutex);
            m_atoms.insert(name, result);
            m_names.insert(result, name);
        }
        return result;
    }

    QByteArray atomName(xcb_atom_t value)
    {
        {
            std::lock_guard lock(m_atomMutex);
            if (auto it = m_names.constFind(value); it != m_names.constEnd())
                return it.value();
        }
        xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, value), nullptr);
        if (!reply)
            return {};
        const QByteArray name(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
        free(reply);
        std::lock_guard lock(m_atomMutex);
        m_atoms.insert(name, value);
        m_names.insert(value, name);
        return name;
    }

    xcb_window_t ownerOf(int index)
    {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selections[index]), nullptr);
        const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        free(reply);
        return owner;
    }

    // Round trips on another thread may have moved events into xcb's
    // queue, where the worker's poll() would not see them.
    void wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    }

    bool broken() const { return xcb_connection_has_error(c) != 0; }

    // ------------------------------------------------ the caller's thread

    struct Held {
        quint64 number = 0;
        // Targets with their atoms resolved.
        struct Target {
            xcb_atom_t target;
            xcb_atom_t type;
            Entry entry;
        };
        QList<Target> targets;
    };

    void own(int index, quint64 number, const Offer& offer)
    {
        Held held;
        held.number = number;
        for (const Entry& entry : offer)
            held.targets.append({atom(entry.target), atom(entry.type), entry});
        std::lock_guard lock(m_heldMutex);
        m_held[index] = std::move(held);
        xcb_set_selection_owner(c, m_window, m_selections[index], XCB_CURRENT_TIME);
        ownerOf(index);  // the server has made the change once it answers
        wake();
    }

    void clear(int index)
    {
        std::lock_guard lock(m_heldMutex);
        m_held[index] = Held{};
        xcb_set_selection_owner(c, XCB_WINDOW_NONE, m_selections[index], XCB_CURRENT_TIME);
        ownerOf(index);
        wake();
    }

    bool owns(int index)
    {
        const bool ours = !broken() && ownerOf(index) == m_window;
        wake();
        return ours;
    }

    void read(int index, SteadyClock::time_point deadline, std::function<void(ClipboardSnapshot)> done)
    {
        {
            std::lock_guard lock(m_requestMutex);
            m_requests.push_back({index, deadline, std::move(done)});
        }
        wake();
    }

private:
    const std::function<void(int, quint64, bool)> onRequested;

    // ------------------------------------------------ the worker's thread

    struct Request {
        int index;
        SteadyClock::time_point deadline;
        std::function<void(ClipboardSnapshot)> done;
    };

    struct ActiveRead {
        Request request;
        enum class Stage { targets, data, incr } stage = Stage::targets;
        std::vector<xcb_atom_t> targets;
        size_t next = 0;
        xcb_atom_t target = XCB_ATOM_NONE;
        xcb_atom_t property = XCB_ATOM_NONE;
        QByteArray incrData;
        xcb_atom_t incrType = XCB_ATOM_NONE;
        int incrBits = 8;
        bool triedWithoutTargets = false;
        ClipboardSnapshot snapshot;
    };

    struct IncrSend {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        int bits;
        QByteArray data;
        qsizetype offset = 0;
        SteadyClock::time_point deadline;
    };

    void run()
    {
        const int fd = xcb_get_file_descriptor(c);
        while (!m_stopping && !broken()) {
            bool progressed;
            do {
                progressed = false;
                while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                    handle(event);
                    free(event);
                    progressed = true;
                }
                progressed |= expireRead();
                progressed |= startRead();
                expireSends();
                xcb_flush(c);
            } while (progressed && !m_stopping && !broken());

            int timeout = -1;
            const auto now = SteadyClock::now();
            auto soonest = SteadyClock::time_point::max();
            if (m_read)
                soonest = m_read->request.deadline;
            for (const IncrSend& send : m_sends)
                soonest = std::min(soonest, send.deadline);
            if (soonest != SteadyClock::time_point::max())
                timeout = int(std::max<qint64>(
                    0, std::chrono::duration_cast<std::chrono::milliseconds>(soonest - now).count() + 1));
            pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
            if (::poll(fds, 2, timeout) > 0 && (fds[1].revents & POLLIN)) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t got = ::read(m_wakeFd, &count, sizeof count);
            }
        }
        // Whatever is still asked for ends empty, so each caller hears back.
        if (m_read)
            finishRead();
        std::deque<Request> left;
        {
            std::lock_guard lock(m_requestMutex);
            left.swap(m_requests);
        }
        for (Request& request : left)
            post(std::move(request.done), ClipboardSnapshot());
    }

    void handle(xcb_generic_event_t* event)
    {
        switch (event->response_type & ~0x80) {
        case XCB_SELECTION_REQUEST:
            serve(reinterpret_cast<xcb_selection_request_event_t*>(event));
            break;
        case XCB_SELECTION_NOTIFY:
            answered(reinterpret_cast<xcb_selection_notify_event_t*>(event));
            break;
        case XCB_PROPERTY_NOTIFY:
            propertyChanged(reinterpret_cast<xcb_property_notify_event_t*>(event));
            break;
        case XCB_SELECTION_CLEAR:
            lost(reinterpret_cast<xcb_selection_clear_event_t*>(event)->selection);
            break;
        default:
            break;  // errors of requests to windows that went away
        }
    }

    int indexOfAtom(xcb_atom_t selection) const
    {
        return selection == m_selections[0] ? 0 : selection == m_selections[1] ? 1 : -1;
    }

    void post(std::function<void(ClipboardSnapshot)> done, ClipboardSnapshot snapshot)
    {
        if (!done)
            return;
        QMetaObject::invokeMethod(
            m_context,
            [done = std::move(done), snapshot = std::move(snapshot)]() mutable { done(std::move(snapshot)); },
            Qt::QueuedConnection);
    }

    // -- serving what we own

    void lost(xcb_atom_t selection)
    {
        // Another client took the selection: let go of the data, unless we
        // have taken it back meanwhile.
        const int index = indexOfAtom(selection);
        if (index < 0)
            return;
        std::lock_guard lock(m_heldMutex);
        if (ownerOf(index) != m_window)
            m_held[index] = Held{};
    }

    void serve(const xcb_selection_request_event_t* request)
    {
        const int index = indexOfAtom(request->selection);
        Held held;
        if (index >= 0) {
            std::lock_guard lock(m_heldMutex);
            held = m_held[index];
        }
        // Obsolete requestors leave the property out and mean the target.
        const xcb_atom_t property = request->property == XCB_ATOM_NONE ? request->target : request->property;
        bool served = false;
        bool data = false;
        if (index >= 0 && !held.targets.isEmpty()) {
            if (request->target == atom("MULTIPLE") && request->property != XCB_ATOM_NONE) {
                served = serveMultiple(request->requestor, property, held, &data);
            } else {
                served = serveOne(request->requestor, request->target, property, held);
                data = served && request->target != atom("TARGETS");
            }
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = served ? property : xcb_atom_t(XCB_ATOM_NONE);
        xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(c);
        if (served && onRequested)
            onRequested(index, held.number, data);
    }

    bool serveOne(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property, const Held& held)
    {
        if (target == atom("TARGETS")) {
            std::vector<xcb_atom_t> atoms = {atom("TARGETS"), atom("MULTIPLE")};
            for (const Held::Target& offered : held.targets)
                atoms.push_back(offered.target);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(atoms.size()), atoms.data());
            return true;
        }
        for (const Held::Target& offered : held.targets) {
            if (offered.target != target)
                continue;
            const Entry& entry = offered.entry;
            if (entry.data.size() > m_maxDirect) {
                // Too large for one request: the requestor takes it in
                // chunks, deleting the property after each.
                const uint32_t size = uint32_t(entry.data.size());
                const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &mask);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, atom("INCR"), 32, 1, &size);
                m_sends.push_back({requestor, property, offered.type, entry.bits, entry.data, 0,
                                   SteadyClock::now() + kIncrSendLimit});
                return true;
            }
            const int unit = std::max(1, entry.bits / 8);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, offered.type, uint8_t(entry.bits),
                                uint32_t(entry.data.size() / unit), entry.data.constData());
            return true;
        }
        return false;
    }

    bool serveMultiple(xcb_window_t requestor, xcb_atom_t property, const Held& held, bool* data)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff), nullptr);
        if (!reply)
            return false;
        std::vector<xcb_atom_t> pairs;
        if (reply->format == 32) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            pairs.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        const xcb_atom_t type = reply->type;
        free(reply);
        for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
            if (serveOne(requestor, pairs[i], pairs[i + 1], held)) {
                if (pairs[i] != atom("TARGETS"))
                    *data = true;
            } else {
                pairs[i + 1] = XCB_ATOM_NONE;
            }
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, 32, uint32_t(pairs.size()),
                            pairs.data());
        return true;
    }

    void sendNextChunk(IncrSend& send)
    {
        const qsizetype left = send.data.size() - send.offset;
        const qsizetype chunk = std::min<qsizetype>(left, kIncrChunk);
        const int unit = std::max(1, send.bits / 8);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, send.requestor, send.property, send.type, uint8_t(send.bits),
                            uint32_t(chunk / unit), send.data.constData() + send.offset);
        send.offset += chunk;
        send.deadline = SteadyClock::now() + kIncrSendLimit;
    }

    void endSend(size_t i)
    {
        const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(c, m_sends[i].requestor, XCB_CW_EVENT_MASK, &none);
        m_sends.erase(m_sends.begin() + qsizetype(i));
    }

    void expireSends()
    {
        const auto now = SteadyClock::now();
        for (size_t i = m_sends.size(); i-- > 0;) {
            if (m_sends[i].deadline <= now)
                endSend(i);
        }
    }

    // -- reading what another client owns

    bool startRead()
    {
        if (m_read)
            return false;
        {
            std::lock_guard lock(m_requestMutex);
            if (m_requests.empty())
                return false;
            m_read.emplace();
            m_read->request = std::move(m_requests.front());
            m_requests.pop_front();
        }
        const int index = m_read->request.index;
        const xcb_window_t owner = ownerOf(index);
        if (owner == XCB_WINDOW_NONE) {
            finishRead();
        } else if (owner == m_window) {
            std::lock_guard lock(m_heldMutex);
            for (const Held::Target& offered : m_held[index].targets)
                keep(offered.entry.target, offered.entry.type, offered.entry.bits, offered.entry.data);
            finishRead();
        } else {
            ask(atom("TARGETS"));
        }
        return true;
    }

    void ask(xcb_atom_t target)
    {
        m_read->stage = target == atom("TARGETS") ? ActiveRead::Stage::targets : ActiveRead::Stage::data;
        m_read->target = target;
        m_read->property = m_properties[m_nextProperty++ % kPropertyPool];
        xcb_delete_property(c, m_window, m_read->property);
        xcb_convert_selection(c, m_window, m_selections[m_read->request.index], target, m_read->property,
                              XCB_CURRENT_TIME);
        xcb_flush(c);
    }

    void askNext()
    {
        if (m_read->next < m_read->targets.size())
            ask(m_read->targets[m_read->next++]);
        else
            finishRead();
    }

    void answered(const xcb_selection_notify_event_t* notify)
    {
        if (!m_read || notify->requestor != m_window || notify->selection != m_selections[m_read->request.index]
            || notify->target != m_read->target
            || (notify->property != XCB_ATOM_NONE && notify->property != m_read->property))
            return;
        if (notify->property == XCB_ATOM_NONE) {
            if (m_read->stage == ActiveRead::Stage::targets && !m_read->triedWithoutTargets) {
                // An owner that cannot list its targets may still give text.
                m_read->triedWithoutTargets = true;
                m_read->targets = {atom("UTF8_STRING"), XCB_ATOM_STRING};
            }
            askNext();  // refused: nothing to keep
            return;
        }
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 1, m_window, m_read->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff), nullptr);
        if (!reply) {
            askNext();
            return;
        }
        const QByteArray bytes(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        const xcb_atom_t type = reply->type;
        const int bits = reply->format;
        free(reply);
        if (type == atom("INCR")) {
            // Deleting the property above asked for the first chunk.
            m_read->stage = ActiveRead::Stage::incr;
            m_read->incrData.clear();
            m_read->incrType = XCB_ATOM_NONE;
            return;
        }
        if (m_read->stage == ActiveRead::Stage::targets) {
            listTargets(bytes, bits);
            askNext();
            return;
        }
        keep(m_read->target, type, bits, bytes);
        askNext();
    }

    void propertyChanged(const xcb_property_notify_event_t* event)
    {
        if (event->window != m_window) {
            // A requestor took an INCR chunk of ours.
            if (event->state != XCB_PROPERTY_DELETE)
                return;
            for (size_t i = 0; i < m_sends.size(); ++i) {
                IncrSend& send = m_sends[i];
                if (send.requestor != event->window || send.property != event->atom)
                    continue;
                const bool finished = send.offset >= send.data.size();
                sendNextChunk(send);  // the last one is empty
                if (finished)
                    endSend(i);
                return;
            }
            return;
        }
        if (!m_read || m_read->stage != ActiveRead::Stage::incr || event->atom != m_read->property
            || event->state != XCB_PROPERTY_NEW_VALUE)
            return;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 1, m_window, m_read->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff), nullptr);
        if (!reply)
            return;
        const int length = xcb_get_property_value_length(reply);
        if (length > 0) {
            m_read->incrData.append(static_cast<const char*>(xcb_get_property_value(reply)), length);
            m_read->incrType = reply->type;
            m_read->incrBits = reply->format;
            free(reply);
            return;
        }
        free(reply);
        if (m_read->incrType != XCB_ATOM_NONE)
            keep(m_read->target, m_read->incrType, m_read->incrBits, m_read->incrData);
        m_read->incrData.clear();
        askNext();
    }

    void listTargets(const QByteArray& bytes, int bits)
    {
        if (bits != 32)
            return;
        const auto* atoms = reinterpret_cast<const xcb_atom_t*>(bytes.constData());
        const qsizetype count = bytes.size() / 4;
        QSet<xcb_atom_t> seen;
        for (qsizetype i = 0; i < count; ++i) {
            const xcb_atom_t target = atoms[i];
            if (target == XCB_ATOM_NONE || seen.contains(target)
                || ClipboardSnapshot::isTransferTarget(QString::fromLatin1(atomName(target))))
                continue;
            seen.insert(target);
            m_read->targets.push_back(target);
        }
    }

    void keep(xcb_atom_t target, xcb_atom_t type, int bits, const QByteArray& bytes)
    {
        const QByteArray name = atomName(target);
        if (!name.isEmpty())
            keep(name, atomName(type), bits, bytes);
    }

    // The native type is noted where it is not the target's own name in
    // 8-bit units.
    void keep(const QByteArray& target, const QByteArray& type, int bits, const QByteArray& bytes)
    {
        const QString name = QString::fromLatin1(target);
        m_read->snapshot.append(name, bytes);
        if (type != target || bits != 8)
            m_read->snapshot.setNativeType(name, {QString::fromLatin1(type), bits});
    }

    bool expireRead()
    {
        if (!m_read || SteadyClock::now() < m_read->request.deadline)
            return false;
        // The owner did not answer in time: what is still missing is skipped.
        if (m_read->stage == ActiveRead::Stage::targets) {
            m_read->snapshot.addUnread(QStringLiteral("TARGETS"));
        } else {
            m_read->snapshot.addUnread(QString::fromLatin1(atomName(m_read->target)));
            for (size_t i = m_read->next; i < m_read->targets.size(); ++i)
                m_read->snapshot.addUnread(QString::fromLatin1(atomName(m_read->targets[i])));
        }
        finishRead();
        return true;
    }

    void finishRead()
    {
        ActiveRead read = std::move(*m_read);
        m_read.reset();
        post(std::move(read.request.done), std::move(read.snapshot));
    }

    xcb_connection_t* c;
    xcb_window_t m_window;
    int m_wakeFd;
    QObject* m_context;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    xcb_atom_t m_selections[2] = {XCB_ATOM_NONE, XCB_ATOM_NONE};
    xcb_atom_t m_properties[kPropertyPool] = {};
    unsigned m_nextProperty = 0;
    qint64 m_maxDirect = kIncrAbove;

    std::mutex m_atomMutex;
    QHash<QByteArray, xcb_atom_t> m_atoms;
    QHash<xcb_atom_t, QByteArray> m_names;

    std::mutex m_heldMutex;
    Held m_held[2];

    std::mutex m_requestMutex;
    std::deque<Request> m_requests;

    // The worker thread's own.
    std::optional<ActiveRead> m_read;
    std::vector<IncrSend> m_sends;
};

X11Selections::X11Selections(QByteArray displayName) : m_displayName(std::move(displayName)) {}

X11Selections::~X11Selections() = default;

bool X11Selections::open()
{
    if (m_worker)
        return true;
    xcb_connection_t* c = xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (!screen || wakeFd < 0) {
        if (wakeFd >= 0)
            ::close(wakeFd);
        xcb_disconnect(c);
        return false;
    }
    // An unmapped window of our own owns the selections and receives the
    // answers to our requests (as property changes on it).
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    static const char title[] = "Sayvane selections";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1,
                        title);
    xcb_flush(c);
    m_worker = std::make_unique<Worker>(c, window, wakeFd, &m_context, [this](int index, quint64 offer, bool data) {
        QMetaObject::invokeMethod(
            &m_context,
            [this, index, offer, data] {
                const Selection selection = index == 1 ? Selection::primary : Selection::clipboard;
                if (data && m_report)
                    m_report(selection, offer);
                else if (!data && m_listReport)
                    m_listReport(selection, offer);
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool X11Selections::isOpen() const { return m_worker && !m_worker->broken(); }

quint64 X11Selections::own(Selection selection, Offer offer)
{
    const quint64 number = ++m_offers;
    if (isOpen())
        m_worker->own(indexOf(selection), number, offer);
    return number;
}

quint64 X11Selections::clear(Selection selection)
{
    const quint64 number = ++m_offers;
    if (isOpen())
        m_worker->clear(indexOf(selection));
    return number;
}

bool X11Selections::owns(Selection selection) { return isOpen() && m_worker->owns(indexOf(selection)); }

void X11Selections::read(Selection selection, std::chrono::milliseconds budget, ReadDone done)
{
    if (!isOpen()) {
        QMetaObject::invokeMethod(
            &m_context, [done = std::move(done)] { done(ClipboardSnapshot()); }, Qt::QueuedConnection);
        return;
    }
    m_worker->read(indexOf(selection), SteadyClock::now() + budget, std::move(done));
}

void X11Selections::setReadReport(ReadReport report) { m_report = std::move(report); }

void X11Selections::setListReport(ReadReport report) { m_listReport = std::move(report); }

X11Selections::Offer X11Selections::textOffer(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray latin1;
    latin1.reserve(text.size());
    for (const QChar ch : text)
        latin1.append(ch.unicode() < 256 ? char(ch.unicode()) : '?');
    // TEXT leaves the encoding to the owner; its type says which one.
    return {
        {"UTF8_STRING", "UTF8_STRING", 8, utf8}, {"text/plain;charset=utf-8", "text/plain;charset=utf-8", 8, utf8},
        {"text/plain", "text/plain", 8, utf8},   {"STRING", "STRING", 8, latin1},
        {"TEXT", "UTF8_STRING", 8, utf8},
    };
}

X11Selections::Offer X11Selections::offerOf(const ClipboardSnapshot& snapshot)
{
    Offer offer;
    QSet<QByteArray> targets;
    for (const auto& [format, data] : snapshot.formats()) {
        const ClipboardSnapshot::NativeType native = snapshot.nativeType(format);
        offer.append({format.toLatin1(), native.type.toLatin1(), native.bits, data});
        targets.insert(format.toLatin1());
    }
    // A snapshot made elsewhere (MIME names only): X clients ask for text
    // by its X names.
    if (!targets.contains("UTF8_STRING") && !targets.contains("STRING") && !snapshot.text().isEmpty()) {
        for (const Entry& entry : textOffer(snapshot.text())) {
            if (!targets.contains(entry.target))
                offer.append(entry);
        }
    }
    return offer;
}

}  // namespace sayvane::x11
