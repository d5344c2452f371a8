#pragma once

#include <QColor>
#include <QWidget>

namespace sayvane {

// The round status dot of the recording pill: a filled circle in one colour,
// drawn at an opacity its owner animates.
class IndicatorDot : public QWidget {
    Q_OBJECT

public:
    explicit IndicatorDot(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    double m_opacity = 1.0;
};

}  // namespace sayvane
