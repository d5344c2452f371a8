#pragma once

#include "ui/settings/SettingsPage.h"

class QCheckBox;
class QComboBox;

namespace sayvane {

class EngineControl;
class WindowServices;

// Engine (local engine only): its state with a coloured dot (the text
// wraps), the idle unload, the engine threads, "Faster short dictations",
// the server port and path (typed, or picked with
// a file chooser; empty searches the usual places), and "Restart Engine".
class EnginePage final : public SettingsPage {
    Q_OBJECT

public:
    EnginePage(ConfigStore& store, EngineControl& engine, WindowServices& services, QWidget* parent = nullptr);

    void refresh(const Config& config) override;

    // "Automatic — searches ~/.local/lib/sayvane, /usr/local/bin, …": the
    // first folders the engine really searches when no path is set.
    static QString serverPathPlaceholder();

private:
    EngineControl& m_engine;
    WindowServices& m_services;
    QLabel* m_engineDot = nullptr;
    QLabel* m_engineStatus = nullptr;
    QWidget* m_deviceRow = nullptr;
    QLabel* m_device = nullptr;  // what the engine computes on
    QWidget* m_devicePickerRow = nullptr;
    QComboBox* m_devicePicker = nullptr;  // offered where the engine found several
    QComboBox* m_idleUnload = nullptr;
    QComboBox* m_engineThreads = nullptr;
    QCheckBox* m_fasterShort = nullptr;
    QLineEdit* m_serverPort = nullptr;
    QLineEdit* m_serverPath = nullptr;
};

}  // namespace sayvane
