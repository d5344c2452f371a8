#include "support/wayland/SessionClipboard.h"

#include "support/TestHome.h"
#include "support/wayland/MutterRemoteDesktop.h"
#include "support/wayland/WaylandSession.h"

#include <QStandardPaths>

namespace sayvane::test {

SessionClipboard::SessionClipboard(WaylandSession& session) : m_session(session) {}

SessionClipboard::~SessionClipboard()
{
    for (const auto& owner : m_owners) {
        owner->kill();
        owner->waitForFinished(2000);
    }
}

bool SessionClipboard::open()
{
    switch (m_session.compositor()) {
    case Compositor::sway:
    case Compositor::kwin:
        if (QStandardPaths::findExecutable(QStringLiteral("wl-copy")).isEmpty()) {
            m_error = QStringLiteral("wl-clipboard is not installed");
            return false;
        }
        return true;
    case Compositor::mutter:
        m_mutter = std::make_unique<MutterRemoteDesktop>(m_session.bus());
        if (!m_mutter->open() || !m_mutter->enableClipboard()) {
            m_error = m_mutter->error();
            m_mutter.reset();
            return false;
        }
        return true;
    case Compositor::weston:
        break;
    }
    m_error = compositorName(m_session.compositor()) + QStringLiteral(" offers no clipboard to other clients");
    return false;
}

QByteArray SessionClipboard::run(const QStringList& arguments, bool* ok, int timeoutMs)
{
    QProcess paste;
    m_session.prepare(paste);
    paste.start(QStringLiteral("wl-paste"), arguments);
    // KWin sends no selection event while the clipboard is empty, so there
    // wl-paste waits for ever instead of saying "Nothing is copied".
    const bool finished = paste.waitForFinished(timeoutMs);
    if (!finished) {
        paste.kill();
        paste.waitForFinished(1000);
    }
    if (ok)
        *ok = finished && paste.exitStatus() == QProcess::NormalExit && paste.exitCode() == 0;
    return paste.readAllStandardOutput();
}

bool SessionClipboard::set(const QByteArray& data, const QString& mimeType)
{
    if (m_mutter) {
        if (!m_mutter->offer({{mimeType, data}})) {
            m_error = m_mutter->error();
            return false;
        }
        return waitUntil([&] { return m_mutter->ownsClipboard() && m_mutter->offeredTypes().contains(mimeType); },
                         3000);
    }
    // wl-copy serves the data until another client takes the clipboard,
    // then exits; kept in the foreground so it ends with this object.
    auto owner = std::make_unique<QProcess>();
    m_session.prepare(*owner);
    owner->start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), QStringLiteral("--type"), mimeType});
    if (!owner->waitForStarted(5000)) {
        m_error = QStringLiteral("wl-copy did not start");
        return false;
    }
    owner->write(data);
    owner->closeWriteChannel();
    m_owners.push_back(std::move(owner));
    // Polled briefly: an empty clipboard holds wl-paste up on KWin.
    const auto offered = [&] {
        bool ok = false;
        return QString::fromUtf8(run({QStringLiteral("--list-types")}, &ok, 300))
            .split(QLatin1Char('\n'))
            .contains(mimeType);
    };
    if (!waitUntil(offered, 3000)) {
        m_error = QStringLiteral("the clipboard never offered ") + mimeType;
        return false;
    }
    return true;
}

QStringList SessionClipboard::types()
{
    if (m_mutter)
        return m_mutter->offeredTypes();
    bool ok = false;
    const QByteArray list = run({QStringLiteral("--list-types")}, &ok, 1000);
    return ok ? QString::fromUtf8(list).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

QByteArray SessionClipboard::read(const QString& mimeType, bool* ok)
{
    if (m_mutter) {
        const QByteArray data = m_mutter->read(mimeType, ok);
        m_error = m_mutter->error();
        return data;
    }
    return run({QStringLiteral("--no-newline"), QStringLiteral("--type"), mimeType}, ok, 3000);
}

}  // namespace sayvane::test
