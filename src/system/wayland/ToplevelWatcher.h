#pragma once

#include "system/InputInjector.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;

namespace sayvane::wayland {

class WaylandConnection;

// The compositor's list of windows (wlr foreign-toplevel management, offered
// by wlroots compositors such as sway and Hyprland), kept up to date from
// its events: which window is activated, that is has the keyboard focus,
// and its app id (a native window's app id, an X11 window's class).
class ToplevelWatcher final {
public:
    explicit ToplevelWatcher(std::shared_ptr<WaylandConnection> connection);
    ~ToplevelWatcher();

    static bool isOffered(const WaylandConnection& connection);
    // The list is being kept (the compositor has not ended it).
    bool isWatching() const;

    struct Window {
        QString appId;
        // The compositor's handle of the toplevel, for as long as it lives.
        QString id;
    };
    // The activated window as of the events handled so far (handles the
    // ones waiting first); none when no window has the focus.
    std::optional<Window> activated();
    // The same as the injector's focus: none when the list is not kept. A
    // window whose app id is among `ownAppIds` is ours.
    std::optional<InputInjector::Focus> focus(const QStringList& ownAppIds);

private:
    struct Handle {
        Window window;
        bool activated = false;
        // What the next `done` makes current.
        Window pending;
        bool pendingActivated = false;
    };
    struct Listeners;
    friend struct Listeners;

    std::shared_ptr<WaylandConnection> m_connection;
    zwlr_foreign_toplevel_manager_v1* m_manager = nullptr;
    std::map<zwlr_foreign_toplevel_handle_v1*, Handle> m_handles;
};

}  // namespace sayvane::wayland
