#pragma once

#include "system/InputInjector.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

struct org_kde_plasma_window;
struct org_kde_plasma_window_management;

namespace sayvane::wayland {

class WaylandConnection;

// KWin's list of windows (org_kde_plasma_window_management, which Plasma's
// task bar uses), kept up to date from its events: which window is active,
// that is has the keyboard focus, and its app id (a native window's app id,
// an X11 window's class). KWin offers it to programs whose desktop entry
// asks for it, and to every program when its permission checks are off.
class PlasmaWindowWatcher final {
public:
    explicit PlasmaWindowWatcher(std::shared_ptr<WaylandConnection> connection);
    ~PlasmaWindowWatcher();
    PlasmaWindowWatcher(const PlasmaWindowWatcher&) = delete;
    PlasmaWindowWatcher& operator=(const PlasmaWindowWatcher&) = delete;

    static bool isOffered(const WaylandConnection& connection);
    bool isWatching() const;

    // The same as the injector's focus: none when the list is not kept. A
    // window whose app id is among `ownAppIds` is ours.
    std::optional<InputInjector::Focus> focus(const QStringList& ownAppIds);

private:
    struct Window {
        quint32 id = 0;
        QString appId;
        bool active = false;
    };
    struct Listeners;
    friend struct Listeners;

    std::shared_ptr<WaylandConnection> m_connection;
    org_kde_plasma_window_management* m_manager = nullptr;
    std::map<org_kde_plasma_window*, Window> m_windows;
};

}  // namespace sayvane::wayland
