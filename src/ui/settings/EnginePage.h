#pragma once

#include "ui/settings/SettingsPage.h"

class QComboBox;

namespace sayvane {

class EngineControl;

// Engine (local engine only): its state with a coloured dot, the idle
// unload, the server port and path, and "Restart Engine".
class EnginePage final : public SettingsPage {
    Q_OBJECT

public:
    EnginePage(ConfigStore& store, EngineControl& engine, QWidget* parent = nullptr);

    void refresh(const Config& config) override;

private:
    EngineControl& m_engine;
    QLabel* m_engineDot = nullptr;
    QLabel* m_engineStatus = nullptr;
    QComboBox* m_idleUnload = nullptr;
    QLineEdit* m_serverPort = nullptr;
    QLineEdit* m_serverPath = nullptr;
};

}  // namespace sayvane
