#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

class QHBoxLayout;

namespace sayvane {

// Fonts, colours and small drawn symbols shared by the Settings and Welcome
// forms, so both read alike.
namespace FormStyle {

// Text styles relative to the application font (body 13): caption 10,
// callout 12, title 3 15, title 22.
QFont caption();
QFont callout();
QFont title3();
QFont title(bool bold = false);
// The caption font with digits of equal width, for numbers that change.
QFont monospacedDigits(const QFont& base);

// The dimmed foreground for secondary texts.
QColor secondary(const QWidget* widget);
// Status colours.
QColor green();
QColor orange();
QColor red();
QColor yellow();
QColor gray();

// Makes `label` use the secondary colour.
void setSecondary(QLabel* label);
// Sets the colour of a label's text.
void setTextColor(QLabel* label, const QColor& color);

// A caption-sized, secondary, word-wrapped label (section footers, hints).
QLabel* footnote(const QString& text, QWidget* parent = nullptr);

// A horizontal rule inset 40 points from both sides, as a layout row.
QHBoxLayout* insetDivider(QWidget* parent);

// Marks a button as the prominent (accent-coloured) action of its row.
void makeProminent(QPushButton* button);

// The symbols the forms draw, at `size` device-independent pixels.
enum class Symbol {
    checkmarkCircleFill,      // a filled circle with a check mark
    exclamationCircleFill,    // a filled circle with an exclamation mark
    exclamationTriangleFill,  // a filled warning triangle
    numberCircle,             // an outlined circle holding a digit
    filledCircle,             // a plain dot
};
QPixmap symbol(Symbol symbol, const QColor& color, int size, int number = 0);

}  // namespace FormStyle

}  // namespace sayvane
