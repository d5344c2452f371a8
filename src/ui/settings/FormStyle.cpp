#include "ui/settings/FormStyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPushButton>

#include <cmath>

namespace sayvane::FormStyle {

namespace {

QFont scaled(double factor)
{
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    return font;
}

qreal devicePixelRatio() { return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0; }

}  // namespace

QFont caption() { return scaled(10.0 / 13.0); }
QFont callout() { return scaled(12.0 / 13.0); }
QFont title3() { return scaled(15.0 / 13.0); }

QFont title(bool bold)
{
    QFont font = scaled(22.0 / 13.0);
    font.setBold(bold);
    return font;
}

QFont monospacedDigits(const QFont& base)
{
    // The desktop's sans-serif fonts (DejaVu, Cantarell, Noto) draw their
    // digits at one width already; the fixed-width boxes around these labels
    // keep the rest from moving.
    return base;
}

QColor secondary(const QWidget* widget)
{
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(0.55f);
    return readable(c, palette.color(QPalette::Window));
}

double relativeLuminance(const QColor& color)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor readable(const QColor& text, const QColor& background, double minimum)
{
    const auto mix = [](const QColor& from, const QColor& to, double amount) {
        return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * amount),
                                float(from.greenF() + (to.greenF() - from.greenF()) * amount),
                                float(from.blueF() + (to.blueF() - from.blueF()) * amount));
    };
    const QColor opaqueBackground = background.toRgb();
    QColor color = mix(opaqueBackground, text.toRgb(), text.alphaF());
    if (contrastRatio(color, opaqueBackground) >= minimum)
        return color;
    const double backgroundLuminance = relativeLuminance(opaqueBackground);
    const bool darker = (backgroundLuminance + 0.05) / 0.05 >= 1.05 / (backgroundLuminance + 0.05);
    const QColor target = darker ? QColor(Qt::black) : QColor(Qt::white);
    const QColor start = color;
    for (int step = 1; step <= 40; ++step) {
        color = mix(start, target, step / 40.0);
        if (contrastRatio(color, opaqueBackground) >= minimum)
            break;
    }
    return color;
}

QColor green() { return QColor(0x34, 0xC7, 0x59); }
QColor orange() { return QColor(0xFF, 0x95, 0x00); }
QColor red() { return QColor(0xFF, 0x3B, 0x30); }
QColor yellow() { return QColor(0xFF, 0xCC, 0x00); }
QColor gray() { return QColor(0x8E, 0x8E, 0x93); }

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    const QColor shown = readable(color, palette.color(label->backgroundRole()));
    palette.setColor(QPalette::WindowText, shown);
    palette.setColor(QPalette::Text, shown);
    label->setPalette(palette);
}

void setSecondary(QLabel* label) { setTextColor(label, secondary(label->parentWidget())); }

QLabel* footnote(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(caption());
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setTextColor(label, secondary(parent));
    return label;
}

QHBoxLayout* insetDivider(QWidget* parent)
{
    auto* divider = new QFrame(parent);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(40, 0, 40, 0);
    row->addWidget(divider);
    return row;
}

void makeProminent(QPushButton* button)
{
    const QColor text = QApplication::palette().color(QPalette::HighlightedText);
    // The accent, deepened where the text on it would be hard to read.
    const QColor accent = readable(QApplication::palette().color(QPalette::Highlight), text);
    button->setProperty("prominent", true);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                                         " border-radius: 5px; padding: 4px 10px; }"
                                         "QPushButton:pressed { background-color: %3; }")
                              .arg(accent.name(), text.name(), accent.darker(120).name()));
}

QPixmap symbol(Symbol symbol, const QColor& color, int size, int number)
{
    const qreal ratio = devicePixelRatio();
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);

    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, 0.5, size - 1.0, size - 1.0);
    const qreal s = size;

    switch (symbol) {
    case Symbol::filledCircle:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(box);
        break;
    case Symbol::checkmarkCircleFill: {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(box);
        QPen pen(Qt::white, qMax(1.5, s * 0.11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPainterPath tick;
        tick.moveTo(s * 0.29, s * 0.52);
        tick.lineTo(s * 0.44, s * 0.67);
        tick.lineTo(s * 0.72, s * 0.36);
        p.drawPath(tick);
        break;
    }
    case Symbol::exclamationCircleFill: {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(box);
        QPen pen(Qt::white, qMax(1.5, s * 0.12), Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(s * 0.5, s * 0.25), QPointF(s * 0.5, s * 0.56));
        p.drawPoint(QPointF(s * 0.5, s * 0.74));
        break;
    }
    case Symbol::exclamationTriangleFill: {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        QPainterPath triangle;
        triangle.moveTo(s * 0.5, s * 0.06);
        triangle.lineTo(s * 0.96, s * 0.9);
        triangle.lineTo(s * 0.04, s * 0.9);
        triangle.closeSubpath();
        p.drawPath(triangle);
        QPen pen(Qt::white, qMax(1.3, s * 0.1), Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(s * 0.5, s * 0.36), QPointF(s * 0.5, s * 0.6));
        p.drawPoint(QPointF(s * 0.5, s * 0.76));
        break;
    }
    case Symbol::numberCircle: {
        p.setPen(QPen(color, qMax(1.2, s * 0.07)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04));
        QFont font = QApplication::font();
        font.setPixelSize(qMax(6, qRound(s * 0.55)));
        p.setFont(font);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QString::number(number));
        break;
    }
    }
    return pixmap;
}

QWidget* warningRow(Symbol mark, const QColor& color, QLabel** text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* label = new QLabel(row);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    setTextColor(label, color);
    auto* icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("icon"));
    const int size = QFontMetrics(label->font()).height();
    icon->setPixmap(symbol(mark, color, size));
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    *text = label;
    return row;
}

}  // namespace sayvane::FormStyle
