#pragma once

#include "core/Clock.h"
#include "system/Permissions.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace sayvane {

class ConfigStore;
class EngineControl;
class EngineInstaller;
class ModelDownloader;
class WindowServices;

// The content of the first-run window: the things dictation needs
// (microphone access, keyboard access for the dictation key, a speech model
// on disk and, when it is missing, the local engine's whisper-server), each
// shown as done or with the button that fixes it, and one closing button.
// The two permission states are read at construction and again every 1.5
// seconds; the model and engine steps follow the store and the downloader.
//
// The engine step appears while on-device transcription is chosen and no
// whisper-server is found where the engine looks: "Install whisper-server"
// builds one for this user with the install script (progress, its log, and
// the script's own message when a build tool or the network is missing),
// then restarts the engine, which finds it; "Choose…" sets the path of one
// the user already has. That path is the only setting the view writes.
//
// Object names for tests: "step1" … "step4" (each with "icon", "title" and
// "detail"; step 1 "allowMicrophone" / "fixMicrophone", step 2
// "enableAccessibility", step 3 "download" / "downloadProgress" with
// "progress" and "percent", step 4 "installEngine", "chooseEngine",
// "installProgress", "installStep", "showLog", "installLog"), "tagline" and
// "closeButton".
class WelcomeView final : public QWidget {
    Q_OBJECT

public:
    // The narrowest the view gets.
    static constexpr int kWidth = 440;

    // `onDone` runs when either closing button is pressed (as does done()).
    WelcomeView(ConfigStore& store, EngineControl& engine, ModelDownloader& downloader, WindowServices& services,
                std::function<void()> onDone = {}, Clock& clock = Clock::system(), QWidget* parent = nullptr);
    ~WelcomeView() override;

    // True when every step shown is done: the microphone is authorized,
    // keyboard access is there, a file exists at the configured modelPath,
    // and whisper-server is found (while its step is shown).
    bool allDone() const;

    // Redraws from the current values.
    void refresh();
    // Reads both permission states again (what the 1.5-second ticker does),
    // then redraws.
    void refreshPermissions();

    // The installation behind "Install whisper-server".
    EngineInstaller& engineInstaller() { return *m_installer; }

signals:
    void done();

private:
    struct StepRow;

    void build();
    QWidget* buildEngineActions();
    QWidget* buildEngineDetail();
    QWidget* stepRow(StepRow& row, int number, const QString& title, QWidget* action);
    bool modelPresent() const;
    bool engineFound() const;
    bool engineStepShown() const;
    void engineInstallEnded(bool succeeded);

    ConfigStore& m_store;
    EngineControl& m_engine;
    ModelDownloader& m_downloader;
    std::function<void()> m_onDone;
    WindowServices& m_services;

    Permissions::MicrophoneStatus m_micStatus;
    bool m_axTrusted = false;
    // Set once whisper-server was missing: the step stays (ticked once found).
    bool m_engineWasMissing = false;
    std::unique_ptr<Timer> m_ticker;
    EngineInstaller* m_installer = nullptr;

    std::unique_ptr<StepRow> m_steps[4];
    QLabel* m_tagline = nullptr;
    QPushButton* m_allowMicrophone = nullptr;
    QPushButton* m_fixMicrophone = nullptr;
    QPushButton* m_download = nullptr;
    QWidget* m_downloadProgress = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_percent = nullptr;
    QPushButton* m_installEngine = nullptr;
    QPushButton* m_chooseEngine = nullptr;
    QWidget* m_installProgress = nullptr;
    QProgressBar* m_installBar = nullptr;
    QLabel* m_installStep = nullptr;
    QPushButton* m_showLog = nullptr;
    QPlainTextEdit* m_installLog = nullptr;
    int m_logLines = 0;
    QPushButton* m_close = nullptr;
};

}  // namespace sayvane
