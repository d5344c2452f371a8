#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>

class QSocketNotifier;
struct wl_display;
struct wl_interface;
struct wl_registry;
struct wl_seat;

namespace sayvane::wayland {

// Sayvane's own connection to the Wayland compositor, beside whatever Qt
// draws on (Sayvane's windows usually run on XWayland). It lists the
// compositor's globals once, binds the first seat, and then reads the
// compositor's events through a socket notifier on the main thread, so
// nothing here ever waits on the compositor except roundtrip(), which has a
// deadline. Backends that speak a protocol through it (data-control, the
// toplevel list) share one connection.
class WaylandConnection final : public QObject {
public:
    // Connects to $WAYLAND_DISPLAY (or `name`) and reads its globals within
    // `timeoutMs`; null when there is no compositor to talk to.
    static std::shared_ptr<WaylandConnection> open(int timeoutMs, const QByteArray& name = {});
    ~WaylandConnection() override;

    // The first seat the compositor offers (null: it offers none).
    wl_seat* seat() const { return m_seat; }

    // The version of a global the compositor offers, 0 when it offers none.
    uint32_t version(const char* interface) const;
    bool offers(const char* interface) const { return version(interface) > 0; }
    // Binds the global at the lower of its version and `maxVersion`; null
    // when it is not offered.
    void* bind(const wl_interface* interface, uint32_t maxVersion);

    // Sends the requests made so far (call after making requests).
    void flush();
    // Handles every event the compositor has sent so far, without waiting.
    void dispatchPending();
    // Waits until the compositor has handled every request made so far and
    // its answers have been handled, at most `timeoutMs`. False on time-out
    // or a lost connection.
    bool roundtrip(int timeoutMs);

    // False once the compositor has gone away or closed the connection.
    bool isAlive() const { return m_alive; }

private:
    struct Global {
        uint32_t name = 0;
        uint32_t version = 0;
    };

    WaylandConnection(wl_display* display);
    void readEvents();
    void lost();

    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, uint32_t name);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    std::map<QByteArray, Global> m_globals;
    std::unique_ptr<QSocketNotifier> m_reader;
    std::unique_ptr<QSocketNotifier> m_writer;
    bool m_alive = true;
};

}  // namespace sayvane::wayland
