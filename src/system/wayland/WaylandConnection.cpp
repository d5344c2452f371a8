#include "system/wayland/WaylandConnection.h"

#include "config/Log.h"

#include <QElapsedTimer>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <cerrno>
#include <cstring>

#include <poll.h>

namespace sayvane::wayland {

namespace {

void syncDone(void* data, wl_callback* callback, uint32_t)
{
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
}

const wl_callback_listener kSyncListener = {&syncDone};

}  // namespace

std::shared_ptr<WaylandConnection> WaylandConnection::open(int timeoutMs, const QByteArray& name)
{
    wl_display* display = wl_display_connect(name.isEmpty() ? nullptr : name.constData());
    if (!display)
        return nullptr;
    std::shared_ptr<WaylandConnection> connection(new WaylandConnection(display));
    static const wl_registry_listener listener = {&WaylandConnection::onGlobal, &WaylandConnection::onGlobalRemove};
    connection->m_registry = wl_display_get_registry(display);
    wl_registry_add_listener(connection->m_registry, &listener, connection.get());
    if (!connection->roundtrip(timeoutMs))
        return nullptr;
    if (connection->offers("wl_seat"))
        connection->m_seat = static_cast<wl_seat*>(connection->bind(&wl_seat_interface, 1));
    connection->flush();
    return connection;
}

WaylandConnection::WaylandConnection(wl_display* display) : m_display(display)
{
    const int fd = wl_display_get_fd(display);
    m_reader = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_reader.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    m_writer = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    m_writer->setEnabled(false);
    connect(m_writer.get(), &QSocketNotifier::activated, this, [this] { flush(); });
}

WaylandConnection::~WaylandConnection()
{
    m_reader.reset();
    m_writer.reset();
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

void WaylandConnection::onGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version)
{
    auto* self = static_cast<WaylandConnection*>(data);
    // The first of several globals of one interface (the first seat).
    self->m_globals.try_emplace(QByteArray(interface), Global{name, version});
}

void WaylandConnection::onGlobalRemove(void* data, wl_registry*, uint32_t name)
{
    auto* self = static_cast<WaylandConnection*>(data);
    for (auto it = self->m_globals.begin(); it != self->m_globals.end(); ++it) {
        if (it->second.name == name) {
            self->m_globals.erase(it);
            return;
        }
    }
}

uint32_t WaylandConnection::version(const char* interface) const
{
    const auto it = m_globals.find(QByteArray(interface));
    return it == m_globals.end() ? 0 : it->second.version;
}

void* WaylandConnection::bind(const wl_interface* interface, uint32_t maxVersion)
{
    const auto it = m_globals.find(QByteArray(interface->name));
    if (it == m_globals.end() || !m_alive)
        return nullptr;
    return wl_registry_bind(m_registry, it->second.name, interface, std::min(it->second.version, maxVersion));
}

void WaylandConnection::flush()
{
    if (!m_alive)
        return;
    if (wl_display_flush(m_display) < 0) {
        if (errno == EAGAIN) {
            // The socket is full: go on once the compositor has read.
            m_writer->setEnabled(true);
            return;
        }
        lost();
        return;
    }
    m_writer->setEnabled(false);
}

void WaylandConnection::dispatchPending() { readEvents(); }

void WaylandConnection::readEvents()
{
    if (!m_alive)
        return;
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0)
            return lost();
    }
    // Reads what is there without waiting (the socket does not block).
    if (wl_display_read_events(m_display) < 0 || wl_display_dispatch_pending(m_display) < 0)
        return lost();
    flush();
}

bool WaylandConnection::roundtrip(int timeoutMs)
{
    if (!m_alive)
        return false;
    bool done = false;
    wl_callback* callback = wl_display_sync(m_display);
    wl_callback_add_listener(callback, &kSyncListener, &done);
    QElapsedTimer elapsed;
    elapsed.start();
    const int fd = wl_display_get_fd(m_display);
    while (!done && m_alive) {
        if (wl_display_prepare_read(m_display) != 0) {
            if (wl_display_dispatch_pending(m_display) < 0)
                lost();
            continue;
        }
        wl_display_flush(m_display);
        const qint64 left = timeoutMs - elapsed.elapsed();
        pollfd waiting{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&waiting, 1, int(left)) <= 0) {
            wl_display_cancel_read(m_display);
            break;
        }
        if (wl_display_read_events(m_display) < 0 || wl_display_dispatch_pending(m_display) < 0)
            lost();
    }
    if (!done && m_alive) {
        // The answer may still come; it then goes to a proxy that is gone.
        wl_callback_destroy(callback);
    }
    return done;
}

void WaylandConnection::lost()
{
    if (!m_alive)
        return;
    m_alive = false;
    m_reader->setEnabled(false);
    m_writer->setEnabled(false);
    const int error = wl_display_get_error(m_display);
    Log::log(QStringLiteral("insert: the connection to the Wayland compositor was lost (")
             + QString::fromLocal8Bit(std::strerror(error ? error : errno)) + QLatin1Char(')'));
}

}  // namespace sayvane::wayland
