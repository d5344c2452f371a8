#pragma once

#include <QColor>
#include <QWidget>

namespace sayvane {
class PillPlacement;
}

namespace sayvane {

// The pill window itself: a frameless, always-on-top tool window that never
// takes the keyboard focus and never activates the application. It draws the
// dark rounded card; where no compositor runs it masks itself to the card's
// rounded outline.
class IndicatorPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 56;
    static constexpr double kCornerRadius = 16.0;

    IndicatorPanel(const QColor& background, const QColor& border, const PillPlacement& placement);

    // Chooses translucent corners or a shape mask for the current desktop.
    void updateShape();
    // The card above the pill's own row: this much taller (0 for the pill
    // alone).
    void setExtraHeight(int extra);
    int extraHeight() const { return height() - kHeight; }

    // The card's rounded outline as a window mask.
    static QRegion roundedMask(const QSize& size, double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    QColor m_border;
    const PillPlacement& m_placement;
};

}  // namespace sayvane
