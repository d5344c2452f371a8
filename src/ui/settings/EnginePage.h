#pragma once

#include "ui/settings/SettingsPage.h"

class QCheckBox;
class QComboBox;

namespace sayvane {

class EngineControl;
class EngineInstallPanel;
class EngineInstaller;
class WindowServices;

// Engine (local engine only): its state with a coloured dot (the text
// wraps), the idle unload, the engine threads, "Faster short dictations",
// the server port and path (typed, or picked with
// a file chooser; empty searches the usual places), and "Restart Engine".
// While no whisper-server is found, "Install whisper-server" beside
// "Choose…" builds one for this user with the installer the Welcome window
// shares (its progress, the script's log, and why it failed, whichever
// window started it); once a build started here has installed it, the
// engine is restarted and finds it. Object names: "installEngine",
// "installError", and the EngineInstallPanel's.
class EnginePage final : public SettingsPage {
    Q_OBJECT

public:
    EnginePage(ConfigStore& store, EngineControl& engine, EngineInstaller& installer, WindowServices& services,
               QWidget* parent = nullptr);

    void refresh(const Config& config) override;

    // "Automatic — searches ~/.local/lib/sayvane, /usr/local/bin, …": the
    // first folders the engine really searches when no path is set.
    static QString serverPathPlaceholder();

    // The installation behind "Install whisper-server".
    EngineInstaller& engineInstaller() { return m_installer; }

signals:
    // "Install whisper-server" started a build.
    void engineInstallStarted();

private:
    EngineControl& m_engine;
    EngineInstaller& m_installer;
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
    QCheckBox* m_whileSpeaking = nullptr;
    QLineEdit* m_serverPort = nullptr;
    QLineEdit* m_serverPath = nullptr;

    QWidget* buildInstallDetail();
    void showInstaller(const Config& config);
    QPushButton* m_installEngine = nullptr;
    QWidget* m_installDetail = nullptr;
    QWidget* m_installErrorRow = nullptr;
    QLabel* m_installError = nullptr;
    EngineInstallPanel* m_installPanel = nullptr;
};

}  // namespace sayvane
