#include "ui/GradientEQView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace sayvane {

namespace {

const QLinearGradient& barGradientStops()
{
    // Top of a bar violet, bottom cyan (the pill's cyan).
    static const QLinearGradient stops = [] {
        QLinearGradient g;
        g.setColorAt(0.0, QColor(139, 92, 246));
        g.setColorAt(0.38, QColor(91, 77, 255));
        g.setColorAt(0.68, QColor(79, 140, 255));
        g.setColorAt(1.0, QColor(0, 212, 224));
        return g;
    }();
    return stops;
}

}  // namespace

GradientEQView::GradientEQView(QWidget* parent, Clock& clock) : QWidget(parent), m_clock(clock)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

GradientEQView::~GradientEQView() = default;

void GradientEQView::startAnimating()
{
    if (m_timer && m_timer->isActive())
        return;
    if (!m_timer) {
        m_timer = m_clock.createTimer();
        QPointer<GradientEQView> self(this);
        m_timer->setCallback([self] {
            if (self)
                self->tick();
        });
    }
    m_timer->start(kTickInterval);
}

void GradientEQView::stopAnimating()
{
    if (m_timer)
        m_timer->stop();
}

bool GradientEQView::isAnimating() const { return m_timer && m_timer->isActive(); }

double GradientEQView::clampLevel(double level)
{
    if (std::isnan(level) || level < 0.0)
        return 0.0;
    return std::min(level, 1.0);
}

double GradientEQView::smoothed(double current, double target)
{
    const double factor = current < target ? kAttack : kRelease;
    return current + (target - current) * factor;
}

void GradientEQView::tick()
{
    const double target = clampLevel(m_levelSource ? double(m_levelSource()) : 0.0);
    m_smoothedLevel = smoothed(m_smoothedLevel, target);
    m_phase += kPhaseStep;
    update();
}

QRectF GradientEQView::barRect(int index, double height, double smoothedLevel, double phase)
{
    const double x = index * kBarPitch;
    const double wave = 0.5 + 0.5 * std::sin(phase * kSpeeds[index] + kPhaseOffsets[index]);
    const double barHeight = std::max(kMinBarHeight, height * (0.18 + 0.82 * smoothedLevel) * wave);
    return QRectF(x, (height - barHeight) / 2.0, kBarWidth, barHeight);
}

void GradientEQView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double h = height();
    for (int i = 0; i < kBarCount; ++i) {
        const QRectF bar = barRect(i, h, m_smoothedLevel, m_phase);
        // The gradient spans this bar alone, so every bar shows the full
        // violet-to-cyan range whatever its height.
        QLinearGradient gradient(bar.center().x(), bar.top(), bar.center().x(), bar.bottom());
        gradient.setStops(barGradientStops().stops());
        gradient.setSpread(QGradient::PadSpread);
        QPainterPath shape;
        shape.addRoundedRect(bar, kBarRadius, kBarRadius);
        shape.setFillRule(Qt::WindingFill);
        painter.save();
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.fillPath(shape, gradient);
        painter.restore();
    }
}

}  // namespace sayvane
