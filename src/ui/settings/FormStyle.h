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

// The dimmed foreground for secondary texts: the widget's text colour
// towards its background, still readable on it (see readable()).
QColor secondary(const QWidget* widget);

// Relative luminance (0 black … 1 white) and the contrast ratio of two
// colours (1 … 21), as the Web Content Accessibility Guidelines define them.
double relativeLuminance(const QColor& color);
double contrastRatio(const QColor& a, const QColor& b);
// The contrast normal text needs; large text (18 points, or 14 bold) needs 3.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kLargeTextContrast = 3.0;
// `text` (made opaque over `background`), moved towards black or white,
// whichever is further from the background, just far enough to reach
// `minimum` against it.
QColor readable(const QColor& text, const QColor& background, double minimum = kTextContrast);
// Status colours.
QColor green();
QColor orange();
QColor red();
QColor yellow();
QColor gray();

// Makes `label` use the secondary colour.
void setSecondary(QLabel* label);
// Sets the colour of a label's text, made readable on the label's
// background (the status colours are too light on a light window).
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

// A warning or error line: word-wrapped text in the body font and `color`
// (made readable), with `mark` drawn in `color` before it (object name
// "icon"). The text label is stored in `*text`.
QWidget* warningRow(Symbol mark, const QColor& color, QLabel** text, QWidget* parent = nullptr);

}  // namespace FormStyle

}  // namespace sayvane
