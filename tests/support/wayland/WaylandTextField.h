#pragma once

#include "support/wayland/WaylandSession.h"
#include "support/x11/X11TestKit.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace sayvane::test {

// The text field program (sayvane-textfield) in a WaylandSession: native
// (QT_QPA_PLATFORM=wayland) or on XWayland (xcb). Its app id (native) or
// window class (X11) is `appId`, which sway's tree shows.
class WaylandTextField : public TextField {
public:
    // Starts it and waits until its field holds the keyboard focus; a
    // multi-line field takes line breaks.
    bool open(const WaylandSession& session, WaylandSession::Platform platform,
              const QString& appId = QStringLiteral("sayvane-textfield"), bool multiline = false);
    // Puts these types and contents on the clipboard from inside the
    // program (a real application's copy); waits for its "OFFERED" line.
    bool offer(const QMap<QString, QByteArray>& contents);
    // Wait for the FOCUS (focus gained) or BLUR (lost) line that follows
    // line index `from`.
    bool waitForFocus(int from, int timeoutMs = 5000);
    bool waitForBlur(int from, int timeoutMs = 5000);
};

}  // namespace sayvane::test
