#pragma once

#include "ui/settings/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace sayvane {

// Application profiles: the list (first match wins), and an editor for the
// selected one: its name, the windows it is for (typed, or picked from the
// windows dictated into lately), and what it changes — language, custom
// words, the replacements, the clean-up and its instructions, the trailing
// space, and whether the text is pasted, copied only or typed. Add, save the
// selected one, remove.
class ProfilesPage final : public SettingsPage {
    Q_OBJECT

public:
    explicit ProfilesPage(ConfigStore& store, QWidget* parent = nullptr);

    void refresh(const Config& config) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSelected();
    AppProfile edited() const;
    void updateButtons();
    void offerRecentWindows();

    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_windows = nullptr;
    QComboBox* m_recent = nullptr;
    QCheckBox* m_terminals = nullptr;
    QComboBox* m_language = nullptr;
    QLineEdit* m_vocabulary = nullptr;
    QCheckBox* m_replacements = nullptr;
    QComboBox* m_cleanup = nullptr;
    QPlainTextEdit* m_prompt = nullptr;
    QComboBox* m_trailingSpace = nullptr;
    QComboBox* m_output = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_remove = nullptr;
};

}  // namespace sayvane
