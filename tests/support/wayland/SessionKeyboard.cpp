#include "support/wayland/SessionKeyboard.h"

#include "support/TestHome.h"
#include "support/wayland/MutterRemoteDesktop.h"
#include "support/wayland/RemoteDesktopPortal.h"
#include "support/wayland/WaylandSession.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <xkbcommon/xkbcommon.h>

namespace sayvane::test {

SessionKeyboard::SessionKeyboard(WaylandSession& session, Means means) : m_session(session), m_means(means) {}

SessionKeyboard::~SessionKeyboard() = default;

bool SessionKeyboard::open()
{
    if (!m_session.isRunning()) {
        m_error = QStringLiteral("the session is not running");
        return false;
    }
    const Compositor compositor = m_session.compositor();
    if (compositor == Compositor::sway) {
        const QString program = helperPath(QStringLiteral("sayvane-wl-keyboard"));
        if (!QFileInfo::exists(program)) {
            m_error = QStringLiteral("sayvane-wl-keyboard was not built (no libwayland-dev)");
            return false;
        }
        m_session.prepare(m_client.process());
        if (!m_client.start(program)) {
            m_error = QStringLiteral("sayvane-wl-keyboard did not start");
            return false;
        }
        const QString answer = m_client.waitForLine(QString());
        if (answer != QStringLiteral("ready")) {
            m_error = QStringLiteral("sayvane-wl-keyboard: ") + answer;
            return false;
        }
        return true;
    }
    if (compositor == Compositor::kwin || (compositor == Compositor::mutter && m_means == Means::portal)) {
        if (!m_session.startPortal()) {
            m_error = m_session.skipReason();
            return false;
        }
        m_portal = std::make_unique<RemoteDesktopPortal>(m_session.bus());
        if (!m_portal->open()) {
            m_error = m_portal->error();
            return false;
        }
        return true;
    }
    if (compositor == Compositor::mutter) {
        m_mutter = std::make_unique<MutterRemoteDesktop>(m_session.bus());
        if (!m_mutter->open()) {
            m_error = m_mutter->error();
            return false;
        }
        return true;
    }
    m_error = compositorName(compositor) + QStringLiteral(" offers no way to type");
    return false;
}

bool SessionKeyboard::reach(TextField& field, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const int from = int(field.lines().size());
        if (!press(QStringLiteral("Shift_L")) || !release(QStringLiteral("Shift_L")))
            return false;
        // A key line of an earlier tap that comes late counts as well.
        if (!field.waitForLine(QStringLiteral("KEY "), 500, from).isEmpty())
            return true;
    }
    m_error = QStringLiteral("the focused field never got a key");
    return false;
}

bool SessionKeyboard::send(const QString& command)
{
    const int from = int(m_client.lines().size());
    m_client.process().write(command.toUtf8() + '\n');
    const QString answer = m_client.waitForLine(QString(), 5000, from);
    if (answer != QStringLiteral("ok")) {
        m_error = answer.isEmpty() ? QStringLiteral("sayvane-wl-keyboard did not answer") : answer;
        return false;
    }
    return true;
}

bool SessionKeyboard::keysym(const QString& name, quint32* sym)
{
    *sym = xkb_keysym_from_name(name.toUtf8().constData(), XKB_KEYSYM_NO_FLAGS);
    if (*sym == XKB_KEY_NoSymbol) {
        m_error = QStringLiteral("unknown key ") + name;
        return false;
    }
    return true;
}

bool SessionKeyboard::key(quint32 sym, bool down)
{
    if (m_mutter && !m_mutter->key(sym, down)) {
        m_error = m_mutter->error();
        return false;
    }
    if (m_portal && !m_portal->key(sym, down)) {
        m_error = m_portal->error();
        return false;
    }
    return m_mutter || m_portal;
}

bool SessionKeyboard::type(const QString& text)
{
    if (m_client.process().state() == QProcess::Running)
        return send(QStringLiteral("type ") + text);
    for (const uint codePoint : text.toUcs4()) {
        const quint32 sym = xkb_utf32_to_keysym(codePoint);
        if (!key(sym, true) || !key(sym, false))
            return false;
    }
    return true;
}

bool SessionKeyboard::chord(const QStringList& keys)
{
    if (m_client.process().state() == QProcess::Running)
        return send(QStringLiteral("keys ") + keys.join(QLatin1Char('+')));
    QList<quint32> syms;
    for (const QString& name : keys) {
        quint32 sym = 0;
        if (!keysym(name, &sym))
            return false;
        syms.append(sym);
    }
    for (quint32 sym : syms) {
        if (!key(sym, true))
            return false;
    }
    for (auto sym = syms.crbegin(); sym != syms.crend(); ++sym) {
        if (!key(*sym, false))
            return false;
    }
    return true;
}

bool SessionKeyboard::press(const QString& name)
{
    if (m_client.process().state() == QProcess::Running)
        return send(QStringLiteral("press ") + name);
    quint32 sym = 0;
    return keysym(name, &sym) && key(sym, true);
}

bool SessionKeyboard::release(const QString& name)
{
    if (m_client.process().state() == QProcess::Running)
        return send(QStringLiteral("release ") + name);
    quint32 sym = 0;
    return keysym(name, &sym) && key(sym, false);
}

}  // namespace sayvane::test
