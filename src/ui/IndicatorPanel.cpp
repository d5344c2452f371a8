#include "ui/IndicatorPanel.h"

#include "system/PillPlacement.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace sayvane {

IndicatorPanel::IndicatorPanel(const QColor& background, const QColor& border, const PillPlacement& placement)
    : QWidget(nullptr), m_background(background), m_border(border), m_placement(placement)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
        | Qt::NoDropShadowWindowHint;
    // Without a window manager in the way, nothing can decide to focus or
    // decorate the pill.
    if (placement.bypassWindowManager())
        flags |= Qt::X11BypassWindowManagerHint;
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kWidth, kHeight);
    setWindowTitle(QStringLiteral("Sayvane"));
}

void IndicatorPanel::setExtraHeight(int extra)
{
    setFixedSize(kWidth, kHeight + std::max(0, extra));
    updateShape();
    update();
}

QRegion IndicatorPanel::roundedMask(const QSize& size, double radius)
{
    QBitmap bitmap(size);
    bitmap.fill(Qt::color0);
    QPainter painter(&bitmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.end();
    return QRegion(bitmap);
}

void IndicatorPanel::updateShape()
{
    if (m_placement.compositing())
        clearMask();
    else
        setMask(roundedMask(size(), kCornerRadius));
}

void IndicatorPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const QRectF card = QRectF(rect());
    QPainterPath outline;
    outline.addRoundedRect(card, kCornerRadius, kCornerRadius);
    painter.fillPath(outline, m_background);
    // A one-point border drawn just inside the outline.
    painter.setPen(QPen(m_border, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);
}

}  // namespace sayvane
