#include "system/window/WindowNotifier.h"

#include "system/window/NoticeWindow.h"

#include "config/Log.h"

#include <QGuiApplication>
#include <QScreen>

namespace sayvane::window {

namespace {

constexpr int kMargin = 16;

}  // namespace

WindowNotifier::~WindowNotifier()
{
    for (const QPointer<NoticeWindow>& window : std::as_const(m_windows))
        delete window.data();
}

void WindowNotifier::notify(const Message& message)
{
    if (m_windowsTakeTheFocus) {
        // It would take the focus from the window the user dictates into.
        Log::log(QStringLiteral("app: notice not shown — a window here would take the focus: ") + message.summary);
        return;
    }
    m_windows.removeIf([](const QPointer<NoticeWindow>& window) { return window.isNull(); });
    while (m_windows.size() >= kMostShown)
        m_windows.takeFirst()->close();
    auto* window = new NoticeWindow(message, m_bypassWindowManager);
    m_windows << window;
    QObject::connect(
        window, &QObject::destroyed, &m_context, [this] { arrange(); }, Qt::QueuedConnection);
    arrange();
    window->show();
}

void WindowNotifier::arrange()
{
    m_windows.removeIf([](const QPointer<NoticeWindow>& window) { return window.isNull(); });
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    int top = area.top() + kMargin;
    for (const QPointer<NoticeWindow>& window : std::as_const(m_windows)) {
        window->move(area.right() - kMargin - window->width(), top);
        top += window->height() + kMargin / 2;
    }
}

}  // namespace sayvane::window
