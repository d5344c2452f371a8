#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace sayvane {

// One section of a grouped form: a header, a rounded card whose rows are
// separated by thin lines (hidden rows take no space and get no line), and an
// optional footer in caption, secondary.
class FormSection : public QWidget {
    Q_OBJECT

public:
    explicit FormSection(const QString& header, QWidget* parent = nullptr);

    // Adds a row to the card and returns it.
    QWidget* addRow(QWidget* row);
    // A row of `label`, a flexible space and `control`, which takes the
    // label as its accessible name.
    QWidget* addLabeledRow(const QString& label, QWidget* control);

    QLabel* headerLabel() const { return m_header; }
    // The footer label (hidden until a text is set).
    QLabel* footerLabel() const { return m_footer; }
    void setFooter(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Card;

    QLabel* m_header;
    Card* m_card;
    QVBoxLayout* m_rows;
    QLabel* m_footer;
};

}  // namespace sayvane
