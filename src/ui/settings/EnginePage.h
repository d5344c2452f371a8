#pragma once

#include "ui/settings/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QProgressBar;

namespace sayvane {

class EngineControl;
class EngineInstaller;
class WindowServices;

// Engine (local engine only): its state with a coloured dot (the text
// wraps), the idle unload, the engine threads, "Faster short dictations",
// the server port and path (typed, or picked with
// a file chooser; empty searches the usual places), and "Restart Engine".
// While no whisper-server is found, "Install whisper-server" beside
// "Choose…" builds one for this user, as the Welcome window does (its
// progress, the script's log, and why it failed); once installed the engine
// is restarted and finds it. Object names: "installEngine",
// "installProgress" (with "progress" and "installStep"), "installError",
// "showInstallLog", "installLog".
class EnginePage final : public SettingsPage {
    Q_OBJECT

public:
    EnginePage(ConfigStore& store, EngineControl& engine, WindowServices& services, QWidget* parent = nullptr);

    void refresh(const Config& config) override;

    // "Automatic — searches ~/.local/lib/sayvane, /usr/local/bin, …": the
    // first folders the engine really searches when no path is set.
    static QString serverPathPlaceholder();

    // The installation behind "Install whisper-server".
    EngineInstaller& engineInstaller() { return *m_installer; }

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
    QCheckBox* m_whileSpeaking = nullptr;
    QLineEdit* m_serverPort = nullptr;
    QLineEdit* m_serverPath = nullptr;

    QWidget* buildInstallDetail();
    void showInstaller(const Config& config);
    EngineInstaller* m_installer = nullptr;
    QPushButton* m_installEngine = nullptr;
    QWidget* m_installDetail = nullptr;
    QWidget* m_installProgress = nullptr;
    QProgressBar* m_installBar = nullptr;
    QLabel* m_installStep = nullptr;
    QWidget* m_installErrorRow = nullptr;
    QLabel* m_installError = nullptr;
    QPushButton* m_showLog = nullptr;
    QPlainTextEdit* m_installLog = nullptr;
    int m_logLines = 0;
};

}  // namespace sayvane
