#include "app/EscapeCloser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace sayvane {

EscapeCloser::EscapeCloser(QWidget* window) : QObject(window), m_window(window) { window->installEventFilter(this); }

bool EscapeCloser::eventFilter(QObject* watched, QEvent* event)
{
    // A key event reaches the window itself only when the widget with the
    // focus, and each one between, has left it alone.
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !QApplication::activePopupWidget()) {
            m_window->close();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace sayvane
