#pragma once

#include "core/Clock.h"

#include <QWidget>

class QLayout;

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace sayvane {

class KeyRecorderField;

class ConfigStore;
class EngineControl;
class EngineInstallPanel;
class EngineInstaller;
class ModelDownloader;
struct WhisperModel;
class WindowServices;

// The content of the first-run window: the things dictation needs, each
// shown as done or with what fixes it, and one closing button. The steps,
// numbered in the order shown:
//
//   - keyboard access for the dictation key, only where it can really be
//     missing: where the session's probe says it can come and go (under
//     Wayland, a readable keyboard in /dev/input), or where it is missing
//     when the view is made. On X11 the X server either hands out raw key
//     events or does not, so there is no step that could not fail. The step
//     says what to do while access is missing, and stays (ticked) once it
//     is there. Read at construction and again every 1.5 seconds.
//   - a speech model on disk, following the store and the downloader.
//   - the local engine's whisper-server, while on-device transcription is
//     chosen and none is found where the engine looks: "Install
//     whisper-server" builds one for this user with the install script
//     (progress, its log, and the script's own message when a build tool
//     or the network is missing), with the installer Settings shares, and
//     once a build started here has installed it restarts the engine, which
//     finds it; "Choose…" sets the path of one the user already has. That path is
//     the only setting the view writes.
//
// Object names for tests: "keyboardStep", "modelStep" and "engineStep"
// (each with "icon", "title" and "detail"; the model step "download" /
// "downloadProgress" with "progress" and "percent", the engine step
// "installEngine", "chooseEngine" and the EngineInstallPanel's), "tagline"
// and "closeButton".
class WelcomeView final : public QWidget {
    Q_OBJECT

public:
    // The narrowest the view gets.
    static constexpr int kWidth = 440;

    // `onDone` runs when either closing button is pressed (as does done()).
    // `installer` is the engine's installation, shared with Settings.
    WelcomeView(ConfigStore& store, EngineControl& engine, ModelDownloader& downloader, EngineInstaller& installer,
                WindowServices& services, std::function<void()> onDone = {}, Clock& clock = Clock::system(),
                QWidget* parent = nullptr);
    ~WelcomeView() override;

    // True when everything is there: keyboard access, a file at the
    // configured modelPath, and whisper-server (while its step is shown).
    bool allDone() const;

    // Redraws from the current values.
    void refresh();
    // Reads keyboard access again (what the 1.5-second ticker does), then
    // redraws.
    void refreshPermissions();

    // The installation behind "Install whisper-server".
    EngineInstaller& engineInstaller() { return m_installer; }

signals:
    void done();
    // "Install whisper-server" started a build.
    void engineInstallStarted();

private:
    struct StepRow;

    void build();
    QWidget* buildEngineActions();
    QWidget* buildEngineDetail();
    QLayout* buildKeyRow();
    QWidget* stepRow(StepRow& row, const QString& objectName, const QString& title, QWidget* action);
    bool modelPresent() const;
    bool engineFound() const;
    bool engineStepShown() const;
    void engineInstalled();

    ConfigStore& m_store;
    EngineControl& m_engine;
    ModelDownloader& m_downloader;
    EngineInstaller& m_installer;
    // The model the download step fetches: the one that suits this computer.
    const WhisperModel* m_firstModel = nullptr;
    std::function<void()> m_onDone;
    WindowServices& m_services;
    KeyRecorderField* m_keyRecorder = nullptr;
    QPushButton* m_changeKeysInDesktop = nullptr;

    bool m_keyboardAccess = false;
    // Keyboard access can really be missing here: its step is shown.
    bool m_keyboardStepShown = false;
    // Set once whisper-server was missing: the step stays (ticked once found).
    bool m_engineWasMissing = false;
    std::unique_ptr<Timer> m_ticker;

    std::unique_ptr<StepRow> m_keyboardStep;
    std::unique_ptr<StepRow> m_modelStep;
    std::unique_ptr<StepRow> m_engineStep;
    QLabel* m_tagline = nullptr;
    QPushButton* m_download = nullptr;
    QWidget* m_downloadProgress = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_percent = nullptr;
    QPushButton* m_installEngine = nullptr;
    QPushButton* m_chooseEngine = nullptr;
    EngineInstallPanel* m_installPanel = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace sayvane
