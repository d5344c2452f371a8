#pragma once

#include "ui/settings/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPlainTextEdit;

namespace sayvane {

class InlineConfirmation;

// Language-model clean-up: the switch, the chat service (a llama.cpp server
// or Ollama on this computer, or any OpenAI-compatible address), its model
// and key, the instructions and how long it may take. Sending text to a
// service off this computer is confirmed first, inside the form; the
// confirmation names the service and holds for it alone.
class CleanupPage final : public SettingsPage {
    Q_OBJECT

public:
    explicit CleanupPage(ConfigStore& store, QWidget* parent = nullptr);

    void refresh(const Config& config) override;

private:
    // Asks before text would leave the computer for a service not yet
    // confirmed; "Cancel" switches the clean-up off.
    void confirmIfNeeded();

    QCheckBox* m_enabled = nullptr;
    QComboBox* m_preset = nullptr;
    QLineEdit* m_url = nullptr;
    QLineEdit* m_model = nullptr;
    QLineEdit* m_key = nullptr;
    QPlainTextEdit* m_prompt = nullptr;
    QDoubleSpinBox* m_seconds = nullptr;
    InlineConfirmation* m_confirmation = nullptr;
    QList<QWidget*> m_detailRows;
};

}  // namespace sayvane
