#pragma once

#include "platform/ServiceChoice.h"
#include "system/Session.h"

#include <QCoreApplication>
#include <QMap>
#include <QString>

#include <memory>

namespace sayvane {

class Clock;
namespace wayland {
class WaylandConnection;
}

// What the session offers the choosers, looked at once by the loader: the
// session, the backends SAYVANE_BACKENDS asks for, our own connection to
// the Wayland compositor (serving the clipboard and the focused window)
// and what the X display offers (serving every X11 service).
class SessionOffer final {
    Q_DECLARE_TR_FUNCTIONS(SessionOffer)

public:
    // Opens the compositor connection and probes the X display where the
    // session has them; `overrides` as SAYVANE_BACKENDS writes them.
    SessionOffer(const Session& session, Clock& clock, QMap<QString, QString> overrides);

    Session session;
    Clock& clock;
    QMap<QString, QString> overrides;
    // The services are only looked at (`--check`): none may start a session
    // that asks the user.
    bool lookOnly = false;
    // Null outside Wayland sessions, and when the compositor did not answer.
    std::shared_ptr<wayland::WaylandConnection> compositor;

    // The X display (X11 session, or XWayland) opened...
    bool xReachable = false;
    // ...and offers XInput 2.0 or later (raw key events) and XTest.
    bool xinput2 = false;
    bool xtest = false;
    // Why no X11 backend can work here.
    QString noDisplay;

    // Under Wayland, an X server (XWayland) answered.
    bool xwaylandReachable() const { return session.kind == Session::Kind::wayland && xReachable; }

    // The start of the choice for `service`.
    ServiceChoice choice(const QString& service) const { return ServiceChoice(overrides.value(service)); }

    // How long the compositor and the portal get to answer the probes. A
    // compositor still busy with the session's start (or a loaded machine)
    // may take seconds; one that misses it leaves the whole run without a
    // paste, so the limit is generous: it only costs time when nothing answers.
    static constexpr int kProbeTimeoutMs = 5000;
};

}  // namespace sayvane
