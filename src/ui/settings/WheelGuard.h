#pragma once

#include <QObject>

class QAbstractScrollArea;
class QWidget;

namespace sayvane {

// Keeps the mouse wheel from changing a setting by accident. A guarded
// control takes the keyboard focus only by Tab or a click, and while it does
// not have the focus a wheel turn over it scrolls the page around it
// instead of changing its value.
class WheelGuard final : public QObject {
    Q_OBJECT

public:
    // `area` is the scrolling page the wheel goes to.
    explicit WheelGuard(QAbstractScrollArea* area, QObject* parent = nullptr);

    void guard(QWidget* control);
    // Guards every combo box, slider, spin box and checkable button inside
    // `root` (the kinds of control a wheel can change).
    void guardAll(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractScrollArea* m_area;
};

}  // namespace sayvane
