#include "support/wayland/PortalDialogApprover.h"

#include "support/TestHome.h"
#include "support/wayland/WaylandSession.h"

#include <QFileInfo>

namespace sayvane::test {

PortalDialogApprover::~PortalDialogApprover()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool PortalDialogApprover::start(int timeoutSeconds)
{
    // Debian's interpreter, which has pyatspi (not one earlier on PATH).
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo::exists(python)) {
        m_error = QStringLiteral("no /usr/bin/python3");
        return false;
    }
    if (!m_session.startAccessibility()) {
        m_error = m_session.skipReason();
        return false;
    }
    m_session.prepare(m_process);
    m_process.start(python,
                    {helperPath(QStringLiteral("sayvane-approve-portal-dialog")), QString::number(timeoutSeconds)});
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("the approver did not start");
        return false;
    }
    return true;
}

bool PortalDialogApprover::wait(int timeoutMs)
{
    if (!waitUntil([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs)) {
        m_error = QStringLiteral("the approver is still waiting");
        return false;
    }
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0) {
        m_error = QString::fromUtf8(m_process.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

}  // namespace sayvane::test
