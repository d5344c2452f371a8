#include "ui/settings/WheelGuard.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace sayvane {

WheelGuard::WheelGuard(QAbstractScrollArea* area, QObject* parent) : QObject(parent), m_area(area) {}

void WheelGuard::guard(QWidget* control)
{
    // The default for combo boxes and sliders is to take the focus from the
    // wheel as well, which would defeat the point.
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(this);
}

void WheelGuard::guardAll(QWidget* root)
{
    for (QWidget* child : root->findChildren<QWidget*>()) {
        const bool wheelable = qobject_cast<QComboBox*>(child) || qobject_cast<QAbstractSpinBox*>(child)
            || (qobject_cast<QAbstractSlider*>(child) && !qobject_cast<QScrollBar*>(child))
            || (qobject_cast<QAbstractButton*>(child) && static_cast<QAbstractButton*>(child)->isCheckable());
        if (wheelable)
            guard(child);
    }
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    auto* control = qobject_cast<QWidget*>(watched);
    if (control && control->hasFocus())
        return false;
    // The page scrolls instead; the control never sees the turn.
    auto* wheel = static_cast<QWheelEvent*>(event);
    QScrollBar* bar = qAbs(wheel->angleDelta().x()) > qAbs(wheel->angleDelta().y()) ? m_area->horizontalScrollBar()
                                                                                    : m_area->verticalScrollBar();
    if (bar)
        QCoreApplication::sendEvent(bar, event);
    return true;
}

}  // namespace sayvane
