#pragma once

#include "support/x11/X11TestKit.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace sayvane::test {

class MutterRemoteDesktop;
class RemoteDesktopPortal;
class WaylandSession;

// Types into the focused window of a WaylandSession, by each compositor's
// own means:
//   sway    our virtual keyboard (sayvane-wl-keyboard, US keymap), kept
//           alive as long as this object so the seat keeps its keyboard
//   kwin    the RemoteDesktop portal (started on demand, no consent asked)
//   mutter  mutter's own remote-desktop API, or the portal on request (its
//           consent dialog then needs a PortalDialogApprover)
//   weston  nothing: open() fails
// Keys are named by their XKB key symbols: "Control_L", "Shift_L", "v".
class SessionKeyboard {
public:
    enum class Means { compositor, portal };

    explicit SessionKeyboard(WaylandSession& session, Means means = Means::compositor);
    ~SessionKeyboard();

    bool open();
    QString error() const { return m_error; }
    // Waits until `field` (which has the focus) gets this keyboard's keys:
    // taps a lone Shift until it tells of a key. A client hears of the new
    // keyboard only once it has bound it, which on a busy machine can take
    // longer than any fixed wait, and keys sent before that are lost.
    bool reach(TextField& field, int timeoutMs = 20000);

    bool type(const QString& text);
    // Presses the keys in order and releases them in reverse.
    bool chord(const QStringList& keys);
    bool press(const QString& key);
    bool release(const QString& key);

private:
    bool send(const QString& command);
    bool keysym(const QString& name, quint32* sym);
    bool key(quint32 sym, bool down);

    WaylandSession& m_session;
    Means m_means;
    QString m_error;
    HelperProcess m_client;
    std::unique_ptr<MutterRemoteDesktop> m_mutter;
    std::unique_ptr<RemoteDesktopPortal> m_portal;
};

}  // namespace sayvane::test
