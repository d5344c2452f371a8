#include "ui/settings/SettingsPage.h"

#include "ui/settings/FormStyle.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace sayvane {

SettingsPage::SettingsPage(const QString& header, ConfigStore& store, QWidget* parent)
    : FormSection(header, parent), m_store(store)
{}

QCheckBox* SettingsPage::settingSwitch(const QString& text, const QString& objectName, bool Config::*setting,
                                       QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(objectName);
    connect(box, &QCheckBox::toggled, this,
            [this, setting](bool on) { write([on, setting](Config& c) { c.*setting = on; }); });
    return box;
}

namespace FormWidgets {

QWidget* hbox(QWidget* parent, int spacing, QHBoxLayout** layoutOut)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 2, 0, 2);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    if (layoutOut)
        *layoutOut = layout;
    return widget;
}

QPushButton* button(const QString& text, const QString& objectName, QWidget* parent, bool prominent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    if (prominent)
        FormStyle::makeProminent(b);
    return b;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    FormStyle::setSecondary(label);
    return label;
}

void setTextIfDifferent(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text) {
        const QSignalBlocker block(edit);
        edit->setText(text);
    }
}

QWidget* inUseLabel(QWidget* parent)
{
    QHBoxLayout* layout = nullptr;
    auto* box = hbox(parent, 4, &layout);
    box->setObjectName(QStringLiteral("inUse"));
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(box);
    icon->setPixmap(FormStyle::symbol(FormStyle::Symbol::checkmarkCircleFill, FormStyle::green(), 14));
    layout->addWidget(icon);
    auto* text = new QLabel(QCoreApplication::translate("SettingsPage", "In use"), box);
    FormStyle::setTextColor(text, FormStyle::green());
    layout->addWidget(text);
    return box;
}

}  // namespace FormWidgets

}  // namespace sayvane
