#include "ui/IndicatorCancelButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace sayvane {

IndicatorCancelButton::IndicatorCancelButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAccessibleName(tr("Cancel dictation"));
    setToolTip(QString());
}

QPainterPath IndicatorCancelButton::glyph(double side)
{
    // A 14-point symbol centred in the button, like a filled "x in a circle".
    const double diameter = 14.0 * side / 20.0;
    const QPointF c(side / 2.0, side / 2.0);
    QPainterPath circle;
    circle.addEllipse(c, diameter / 2.0, diameter / 2.0);

    const double arm = diameter * 0.17;
    QPainterPath cross;
    cross.moveTo(c + QPointF(-arm, -arm));
    cross.lineTo(c + QPointF(arm, arm));
    cross.moveTo(c + QPointF(arm, -arm));
    cross.lineTo(c + QPointF(-arm, arm));
    QPainterPathStroker stroker;
    stroker.setWidth(diameter * 0.13);
    stroker.setCapStyle(Qt::RoundCap);
    return circle.subtracted(stroker.createStroke(cross));
}

void IndicatorCancelButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate((width() - side) / 2.0, (height() - side) / 2.0);
    painter.fillPath(glyph(side), QColor(255, 255, 255, qRound(0.4 * 255)));
}

}  // namespace sayvane
