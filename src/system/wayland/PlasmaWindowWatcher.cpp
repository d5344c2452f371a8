#include "system/wayland/PlasmaWindowWatcher.h"

#include "system/wayland/WaylandConnection.h"

#include "plasma-window-management-client-protocol.h"

#include <wayland-client.h>

namespace sayvane::wayland {

namespace {

// Up to this version the manager names new windows by number (`window`),
// and each window has a destroy request.
constexpr uint32_t kVersion = 12;

}  // namespace

struct PlasmaWindowWatcher::Listeners {
    static Window* find(void* data, org_kde_plasma_window* window)
    {
        auto* self = static_cast<PlasmaWindowWatcher*>(data);
        const auto it = self->m_windows.find(window);
        return it == self->m_windows.end() ? nullptr : &it->second;
    }
    static void appId(void* data, org_kde_plasma_window* window, const char* text)
    {
        if (Window* found = find(data, window))
            found->appId = QString::fromUtf8(text);
    }
    static void state(void* data, org_kde_plasma_window* window, uint32_t flags)
    {
        if (Window* found = find(data, window))
            found->active = flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE;
    }
    static void unmapped(void* data, org_kde_plasma_window* window)
    {
        static_cast<PlasmaWindowWatcher*>(data)->m_windows.erase(window);
        org_kde_plasma_window_destroy(window);
    }
    static void text(void*, org_kde_plasma_window*, const char*) {}
    static void number(void*, org_kde_plasma_window*, int32_t) {}
    static void unsignedNumber(void*, org_kde_plasma_window*, uint32_t) {}
    static void nothing(void*, org_kde_plasma_window*) {}
    static void parent(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}
    static void geometry(void*, org_kde_plasma_window*, int32_t, int32_t, uint32_t, uint32_t) {}
    static void menu(void*, org_kde_plasma_window*, const char*, const char*) {}

    static void showDesktop(void*, org_kde_plasma_window_management*, uint32_t) {}
    static void mapped(void* data, org_kde_plasma_window_management* manager, uint32_t id)
    {
        static const org_kde_plasma_window_listener listener = {
            .title_changed = &text,
            .app_id_changed = &appId,
            .state_changed = &state,
            .virtual_desktop_changed = &number,
            .themed_icon_name_changed = &text,
            .unmapped = &unmapped,
            .initial_state = &nothing,
            .parent_window = &parent,
            .geometry = &geometry,
            .icon_changed = &nothing,
            .pid_changed = &unsignedNumber,
            .virtual_desktop_entered = &text,
            .virtual_desktop_left = &text,
            .application_menu = &menu,
            .activity_entered = &text,
            .activity_left = &text,
            .resource_name_changed = &text,
        };
        org_kde_plasma_window* window = org_kde_plasma_window_management_get_window(manager, id);
        if (!window)
            return;
        static_cast<PlasmaWindowWatcher*>(data)->m_windows[window] = Window{id, {}, false};
        org_kde_plasma_window_add_listener(window, &listener, data);
    }
    static void stackingOrder(void*, org_kde_plasma_window_management*, wl_array*) {}
    static void stackingOrderByUuid(void*, org_kde_plasma_window_management*, const char*) {}
    static void mappedWithUuid(void* data, org_kde_plasma_window_management* manager, uint32_t id, const char*)
    {
        mapped(data, manager, id);
    }
};

PlasmaWindowWatcher::PlasmaWindowWatcher(std::shared_ptr<WaylandConnection> connection)
    : m_connection(std::move(connection))
{
    static const org_kde_plasma_window_management_listener listener = {
        .show_desktop_changed = &Listeners::showDesktop,
        .window = &Listeners::mapped,
        .stacking_order_changed = &Listeners::stackingOrder,
        .stacking_order_uuid_changed = &Listeners::stackingOrderByUuid,
        .window_with_uuid = &Listeners::mappedWithUuid,
    };
    m_manager = static_cast<org_kde_plasma_window_management*>(
        m_connection->bind(&org_kde_plasma_window_management_interface, kVersion));
    if (m_manager)
        org_kde_plasma_window_management_add_listener(m_manager, &listener, this);
    m_connection->flush();
}

PlasmaWindowWatcher::~PlasmaWindowWatcher()
{
    for (const auto& [window, state] : m_windows)
        org_kde_plasma_window_destroy(window);
    if (m_manager)
        org_kde_plasma_window_management_destroy(m_manager);
    m_connection->flush();
}

bool PlasmaWindowWatcher::isOffered(const WaylandConnection& connection)
{
    return connection.offers(org_kde_plasma_window_management_interface.name);
}

bool PlasmaWindowWatcher::isWatching() const { return m_manager && m_connection->isAlive(); }

std::optional<InputInjector::Focus> PlasmaWindowWatcher::focus(const QStringList& ownAppIds)
{
    if (!isWatching())
        return std::nullopt;
    m_connection->dispatchPending();
    InputInjector::Focus focus;
    for (const auto& [window, state] : m_windows) {
        if (!state.active)
            continue;
        focus.exists = true;
        focus.windowClass = state.appId;
        focus.pasteChord = pasteChordForAppId(state.appId);
        focus.isOurs = ownAppIds.contains(state.appId);
        focus.window = QString::number(state.id);
        break;
    }
    return focus;
}

}  // namespace sayvane::wayland
