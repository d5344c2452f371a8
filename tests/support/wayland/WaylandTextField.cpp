#include "support/wayland/WaylandTextField.h"

#include "support/TestHome.h"

namespace sayvane::test {

bool WaylandTextField::open(const WaylandSession& session, WaylandSession::Platform platform, const QString& appId,
                            bool multiline)
{
    session.prepare(process(), platform);
    QStringList arguments{QStringLiteral("--app-id"), appId};
    if (multiline)
        arguments << QStringLiteral("--multiline");
    if (!start(helperPath(QStringLiteral("sayvane-textfield")), arguments))
        return false;
    // A Qt program starting on a busy 2-core machine next to its compositor
    // and XWayland can take longer than 10 s to show its window.
    return waitForFocus(0, 20000);
}

bool WaylandTextField::waitForFocus(int from, int timeoutMs)
{
    return !waitForLine(QStringLiteral("FOCUS"), timeoutMs, from).isEmpty();
}

bool WaylandTextField::waitForBlur(int from, int timeoutMs)
{
    return !waitForLine(QStringLiteral("BLUR"), timeoutMs, from).isEmpty();
}

bool WaylandTextField::offer(const QMap<QString, QByteArray>& contents)
{
    QByteArray command = "offer";
    for (auto entry = contents.cbegin(); entry != contents.cend(); ++entry)
        command += ' ' + entry.key().toUtf8() + '=' + entry.value().toBase64();
    const int from = int(lines().size());
    process().write(command + '\n');
    return !waitForLine(QStringLiteral("OFFERED"), 5000, from).isEmpty();
}

}  // namespace sayvane::test
