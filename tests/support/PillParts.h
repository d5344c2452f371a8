#pragma once

// The pill's window and parts, found by their object names: the process's
// one RecordingIndicator window among the top-level widgets. Each is null
// before the pill's first show call.
#include "ui/GradientEQView.h"
#include "ui/IndicatorCancelButton.h"
#include "ui/IndicatorDot.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace sayvane::test::pill {

inline QWidget* panel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("pill"))
            return widget;
    return nullptr;
}

template <typename Part>
Part* part(const char* name)
{
    QWidget* window = panel();
    return window ? window->findChild<Part*>(QLatin1String(name)) : nullptr;
}

inline IndicatorDot* dot() { return part<IndicatorDot>("pillDot"); }
inline GradientEQView* meter() { return part<GradientEQView>("pillMeter"); }
inline QLabel* label() { return part<QLabel>("pillLabel"); }
inline QLabel* clock() { return part<QLabel>("pillClock"); }
inline IndicatorCancelButton* cancelButton() { return part<IndicatorCancelButton>("pillCancel"); }

}  // namespace sayvane::test::pill
