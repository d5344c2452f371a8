#pragma once

#include <QProcess>
#include <QString>

namespace sayvane::test {

class WaylandSession;

// Approves the GNOME portal's consent dialog in the background, through the
// accessibility bus (sayvane-approve-portal-dialog, python3-pyatspi). Start
// it before the call that shows the dialog, which must then wait with the
// event loop turning; wait() says whether the dialog was approved.
class PortalDialogApprover {
public:
    explicit PortalDialogApprover(WaylandSession& session) : m_session(session) {}
    ~PortalDialogApprover();

    bool start(int timeoutSeconds = 15);
    bool wait(int timeoutMs = 20000);
    QString error() const { return m_error; }

private:
    WaylandSession& m_session;
    QProcess m_process;
    QString m_error;
};

}  // namespace sayvane::test
