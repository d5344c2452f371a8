#pragma once

#include "ui/settings/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace sayvane {

// Replacements: the "when I say … write …" rules, listed with a small
// editor below (add, save the selected one, remove), import from and export
// to a plain text file, and the English spoken punctuation switch.
class ReplacementsPage final : public SettingsPage {
    Q_OBJECT

public:
    explicit ReplacementsPage(ConfigStore& store, QWidget* parent = nullptr);

    void refresh(const Config& config) override;

    // Adds the rules of a file (a rule with the same words and language as
    // one listed replaces it) and says which lines could not be read.
    void importFrom(const QString& path);
    // Writes every rule to a file; false, and said, when it cannot.
    bool exportTo(const QString& path);

private:
    void showSelected();
    std::optional<ReplacementRule> edited() const;
    void updateButtons();
    void say(const QString& text);

    QCheckBox* m_spokenPunctuation = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_spoken = nullptr;
    QPlainTextEdit* m_written = nullptr;
    QComboBox* m_language = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_remove = nullptr;
    QLabel* m_message = nullptr;
};

}  // namespace sayvane
