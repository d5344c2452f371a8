#include "ui/settings/FormSection.h"

#include "ui/settings/FormStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace sayvane {

class FormSection::Card final : public QWidget {
public:
    explicit Card(QWidget* parent) : QWidget(parent) {}

    QList<QWidget*> rows;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor window = palette().color(QPalette::Window);
        const QColor base = palette().color(QPalette::Base);
        QColor fill = base;
        if (base == window)
            fill = window.lightness() > 128 ? window.darker(104) : window.lighter(118);
        QColor border = palette().color(QPalette::WindowText);
        border.setAlphaF(0.12f);

        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(card, fill);
        p.setPen(QPen(border, 1));
        p.drawPath(card);

        // A line above every visible row but the first.
        bool first = true;
        for (QWidget* row : rows) {
            if (!row->isVisible())
                continue;
            if (!first) {
                const qreal y = row->geometry().top() - 0.5 - 3;
                p.drawLine(QPointF(12, y), QPointF(width() - 12, y));
            }
            first = false;
        }
    }
};

FormSection::FormSection(const QString& header, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_header = new QLabel(header, this);
    QFont headerFont = FormStyle::callout();
    headerFont.setBold(true);
    m_header->setFont(headerFont);
    m_header->setContentsMargins(4, 0, 0, 0);
    layout->addWidget(m_header);

    m_card = new Card(this);
    m_rows = new QVBoxLayout(m_card);
    m_rows->setContentsMargins(12, 8, 12, 8);
    m_rows->setSpacing(6);
    layout->addWidget(m_card);

    m_footer = FormStyle::footnote(QString(), this);
    m_footer->setContentsMargins(4, 0, 4, 0);
    m_footer->hide();
    layout->addWidget(m_footer);
}

QWidget* FormSection::addRow(QWidget* row)
{
    row->setParent(m_card);
    m_rows->addWidget(row);
    m_card->rows.append(row);
    row->installEventFilter(this);
    return row;
}

QWidget* FormSection::addLabeledRow(const QString& label, QWidget* control)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* text = new QLabel(label, row);
    layout->addWidget(text);
    layout->addStretch(1);
    control->setParent(row);
    layout->addWidget(control);
    // A control is announced by the label beside it, not by its value.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label);
    text->setBuddy(control);
    return addRow(row);
}

void FormSection::setFooter(const QString& text)
{
    m_footer->setText(text);
    m_footer->setVisible(!text.isEmpty());
}

bool FormSection::eventFilter(QObject* watched, QEvent* event)
{
    // Rows that appear, vanish or move change where the lines go.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Move
        || event->type() == QEvent::Resize)
        m_card->update();
    return QWidget::eventFilter(watched, event);
}

}  // namespace sayvane
