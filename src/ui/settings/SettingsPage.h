#pragma once

#include "config/Config.h"
#include "ui/settings/FormSection.h"

#include <QString>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sayvane {

class ConfigStore;

// One section of the Settings form. A page builds its own controls, writes
// every change of one of them into the store at once, and redraws itself
// from a configuration when asked; SettingsView only puts the pages in
// order and tells them when to redraw.
class SettingsPage : public FormSection {
    Q_OBJECT

public:
    SettingsPage(const QString& header, ConfigStore& store, QWidget* parent = nullptr);

    // Shows `config` in the page's controls.
    virtual void refresh(const Config& config) = 0;

protected:
    // Writes a copy of the configuration with one change into the store.
    template <typename Change>
    void write(Change change);
    // A check box named `objectName` that writes its state into `setting`
    // on every toggle.
    QCheckBox* settingSwitch(const QString& text, const QString& objectName, bool Config::*setting,
                             QWidget* parent = nullptr);

    ConfigStore& m_store;
};

// The small building blocks the pages share.
namespace FormWidgets {

constexpr int kSymbolSize = 18;

// A horizontal row widget (optionally returning its layout).
QWidget* hbox(QWidget* parent, int spacing = -1, QHBoxLayout** layoutOut = nullptr);
QPushButton* button(const QString& text, const QString& objectName, QWidget* parent, bool prominent = false);
QLabel* secondaryLabel(const QString& text, QWidget* parent);
// Sets a line edit's text only when it differs, so a field being typed in
// keeps its cursor and selection.
void setTextIfDifferent(QLineEdit* edit, const QString& text);
// The green "In use" label with its check mark.
QWidget* inUseLabel(QWidget* parent);

}  // namespace FormWidgets

}  // namespace sayvane

#include "config/ConfigStore.h"

template <typename Change>
void sayvane::SettingsPage::write(Change change)
{
    Config config = m_store.config();
    change(config);
    m_store.setConfig(config);
}
