#include "system/wayland/ToplevelWatcher.h"

#include "system/wayland/WaylandConnection.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

namespace sayvane::wayland {

struct ToplevelWatcher::Listeners {
    static Handle* find(void* data, zwlr_foreign_toplevel_handle_v1* handle)
    {
        auto* self = static_cast<ToplevelWatcher*>(data);
        const auto it = self->m_handles.find(handle);
        return it == self->m_handles.end() ? nullptr : &it->second;
    }
    static void title(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
    static void appId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* text)
    {
        if (Handle* found = find(data, handle))
            found->pending.appId = QString::fromUtf8(text);
    }
    static void outputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void outputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void state(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states)
    {
        Handle* found = find(data, handle);
        if (!found)
            return;
        found->pendingActivated = false;
        const auto* entries = static_cast<const uint32_t*>(states->data);
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
            if (entries[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                found->pendingActivated = true;
        }
    }
    static void done(void* data, zwlr_foreign_toplevel_handle_v1* handle)
    {
        if (Handle* found = find(data, handle)) {
            found->window = found->pending;
            found->activated = found->pendingActivated;
        }
    }
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1* handle)
    {
        static_cast<ToplevelWatcher*>(data)->m_handles.erase(handle);
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    }
    static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle)
    {
        static const zwlr_foreign_toplevel_handle_v1_listener listener = {
            &title, &appId, &outputEnter, &outputLeave, &state, &done, &closed, &parent,
        };
        static_cast<ToplevelWatcher*>(data)->m_handles[handle] = {};
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, data);
    }
    static void finished(void* data, zwlr_foreign_toplevel_manager_v1* manager)
    {
        auto* self = static_cast<ToplevelWatcher*>(data);
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        self->m_manager = nullptr;
    }
};

ToplevelWatcher::ToplevelWatcher(std::shared_ptr<WaylandConnection> connection) : m_connection(std::move(connection))
{
    static const zwlr_foreign_toplevel_manager_v1_listener listener = {&Listeners::toplevel, &Listeners::finished};
    m_manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        m_connection->bind(&zwlr_foreign_toplevel_manager_v1_interface, 3));
    if (m_manager)
        zwlr_foreign_toplevel_manager_v1_add_listener(m_manager, &listener, this);
    m_connection->flush();
}

ToplevelWatcher::~ToplevelWatcher()
{
    for (const auto& [handle, state] : m_handles)
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    if (m_manager) {
        zwlr_foreign_toplevel_manager_v1_stop(m_manager);
        zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
    }
    m_connection->flush();
}

bool ToplevelWatcher::isOffered(const WaylandConnection& connection)
{
    return connection.offers(zwlr_foreign_toplevel_manager_v1_interface.name);
}

bool ToplevelWatcher::isWatching() const { return m_manager && m_connection->isAlive(); }

std::optional<ToplevelWatcher::Window> ToplevelWatcher::activated()
{
    m_connection->dispatchPending();
    for (const auto& [handle, state] : m_handles) {
        if (state.activated) {
            Window window = state.window;
            window.id = QString::number(reinterpret_cast<quintptr>(handle), 16);
            return window;
        }
    }
    return std::nullopt;
}

std::optional<InputInjector::Focus> ToplevelWatcher::focus(const QStringList& ownAppIds)
{
    if (!isWatching())
        return std::nullopt;
    InputInjector::Focus focus;
    if (const std::optional<Window> window = activated()) {
        focus.exists = true;
        focus.windowClass = window->appId;
        focus.pasteChord = pasteChordForAppId(window->appId);
        focus.isOurs = ownAppIds.contains(window->appId);
        focus.window = window->id;
    }
    return focus;
}

}  // namespace sayvane::wayland
