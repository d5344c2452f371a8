#pragma once

#include <QAbstractButton>

namespace sayvane {

// The pill's borderless cancel control: a filled circle with a cross cut out
// of it, in white at 40 % opacity. It never takes the keyboard focus.
class IndicatorCancelButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit IndicatorCancelButton(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {20, 20}; }

    // The glyph drawn in a `side` x `side` square.
    static QPainterPath glyph(double side);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace sayvane
