#pragma once

#include "app/AppEnvironment.h"
#include "app/DictationHistory.h"
#include "config/Config.h"
#include "config/ConfigStore.h"
#include "config/KeyBinding.h"

#include <QMap>
#include <QObject>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sayvane {

class DictationController;
class EngineInstaller;
class FolderModelAdopter;
class HistoryKeeper;
class HotkeyMonitor;
class ModelDownloader;
class RecordingIndicator;
class DeliveredRecordings;
class RecordingStore;
class Retranscriber;
class SignalBridge;
class TextInjector;
class Timer;
class TrayMenu;
class UpdateChecker;
class WindowKeeper;
struct WhisperModel;

// The application shell: owns every long-lived component and runs the
// launch sequence, the control of the local engine and the first-launch
// rules. The dictation flow, the tray menu and the windows are components
// of their own (DictationController, TrayMenu, WindowKeeper). One per
// process, created by main() before the event loop starts; everything runs
// on the main thread.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    // The settings whose change relaunches the local engine.
    struct EngineKey {
        QString modelPath;
        QString serverPath;
        qint64 port = 0;
        TranscriptionProvider provider = TranscriptionProvider::local;
        qint64 engineThreads = 0;  // passed at launch
        qint64 engineDevice = 0;   // passed at launch

        static EngineKey of(const Config& config)
        {
            return {config.modelPath,     config.whisperServerPath,
                    config.serverPort,    config.usesLocalEngine() ? TranscriptionProvider::local : config.provider,
                    config.engineThreads, config.engineDevice};
        }
        bool operator==(const EngineKey& other) const = default;
    };

    static constexpr std::chrono::milliseconds kEngineDebounce{1000};
    static constexpr std::chrono::milliseconds kKeyboardAccessPoll{3000};
    static constexpr int kKeyboardAccessAlertAt = 15;
    static constexpr std::chrono::milliseconds kFirstRunDelay{1000};
    static constexpr std::chrono::milliseconds kUpdateCheckDelay{4000};
    // How long a tray host that starts after Sayvane has before Sayvane
    // says there is none.
    static constexpr std::chrono::milliseconds kTrayHostGrace{5000};

    explicit AppDelegate(AppEnvironment environment, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence; call once when the event loop is about to run.
    void launch();
    // Stops the engine's server, then the key listener. Runs once, from the
    // application's aboutToQuit, whatever asked for the termination.
    void shutdown();
    // The normal termination: the event loop ends and aboutToQuit follows.
    static void terminate();

    // A named activation from outside (the D-Bus trigger), as if from the
    // key listener.
    void activate(KeyEventSource::Activation activation);

    // The local engine supervisor, made on first use (a child of the shell).
    EngineControl& engine();
    void restartEngine();

    // Windows and first launch.
    void openSettings();
    void runFirstRunWindowRule();
    void runFirstLaunchFlowIfNeeded();
    void startHotkeyOnceKeyboardAccessIsGranted();
    // The dictation key comes from a desktop shortcut by design (the
    // trigger, the desktop's portal), not from reading the keyboards.
    bool keysComeFromOutside() const;
    void onModelInstalled(const WhisperModel& model);
    void checkForUpdatesNow();
    void openUpdate();

    // The keyboard-access checks that failed so far, for the tests of the
    // poll: its questions are not told apart from the first-run rule's at
    // the probe.
    qint64 failedKeyboardAccessChecks() const { return m_failedKeyboardAccessChecks; }

private:
    // The steps of the launch sequence, in their order.
    void turnSignalsIntoTermination();
    void observeConfigChanges();
    void refreshStatusOnEngineChanges();
    void listenForConfiguredKey();
    void cancelOnPillButton();
    void adoptInstalledModels();
    // A model put into the models folder is used while the configured one
    // is missing; every model's warm-up time is kept.
    void adoptModelsInTheFolder();
    void keepModelTimings();
    void logLaunch();
    void watchSleep();
    void watchInputDevice();
    void showUpdatesWhenFound();
    void scheduleUpdateCheck();
    void scheduleFirstRunWindowRule();
    void reportAMissingTray();
    // Tells the user once that the settings file could not be read.
    void reportAnUnreadableConfig();
    void reportFailedSaves();

    // Recordings kept until their text is delivered: the store, handed to
    // the dictation flow and offered in the tray menu.
    void keepRecordings();
    // The recorder keeps the microphone open while the setting says so.
    void keepMicrophoneReadyAsConfigured();

    void startEngine();
    void startHotkey();
    // A call of one of the dictation controller's steps, which does nothing
    // once the controller is gone.
    std::function<void()> toDictation(void (DictationController::*step)());
    void alert(const QString& message, const QString& informative);
    void notify(const Notice& notice);
    void engineKeyPassed(const EngineKey& key);
    // Only the model changed while the engine is ready: the server loads the
    // new one without a restart. A failed load brings the old one back.
    bool switchModel(EngineKey from, EngineKey to);
    // A failed model download is logged and said in a notice (with "Try
    // Again"), once per failure.
    void reportFailedDownloads();
    // Logs how each installation of whisper-server ended, and says a
    // failure in a notice (with "Open Welcome", or "Open Settings" when it
    // was started there) unless the Welcome or Settings window shows it.
    void reportEngineInstalls();
    std::optional<double> modelDownloadProgress() const;

    AppEnvironment m_env;
    Clock& m_clock;

    // In the order the shell makes them.
    std::unique_ptr<ConfigStore> m_store;
    std::unique_ptr<HotkeyMonitor> m_hotkey;
    std::unique_ptr<EngineControl> m_engine;
    std::unique_ptr<RecorderControl> m_recorder;
    std::unique_ptr<ModelDownloader> m_downloader;
    // The one whisper-server installation the Welcome and Settings windows
    // share; the last build was started from Settings.
    std::unique_ptr<EngineInstaller> m_installer;
    bool m_installFromSettings = false;
    std::unique_ptr<RecordingIndicator> m_indicator;
    std::unique_ptr<UpdateChecker> m_updateChecker;
    std::unique_ptr<TextInjector> m_injector;
    DictationHistory m_history;
    std::unique_ptr<RecordingStore> m_recordings;  // outlives the dictation flow
    std::unique_ptr<DeliveredRecordings> m_delivered;
    std::unique_ptr<Retranscriber> m_retranscriber;
    std::unique_ptr<DictationController> m_dictation;
    std::unique_ptr<TrayMenu> m_tray;
    std::unique_ptr<WindowKeeper> m_windows;
    std::unique_ptr<HistoryKeeper> m_historyKeeper;
    std::unique_ptr<FolderModelAdopter> m_folderModels;
    std::optional<EngineKey> m_runningEngineKey;
    std::vector<std::unique_ptr<SignalBridge>> m_signalSources;
    qint64 m_failedKeyboardAccessChecks = 0;

    // The observers' memories and the engine key's debounce.
    std::optional<QList<KeyBinding>> m_lastBindings;
    std::optional<EngineKey> m_lastEngineKey;
    std::optional<Config> m_lastStatusConfig;
    std::optional<EngineKey> m_pendingEngineKey;
    std::unique_ptr<Timer> m_engineDebounce;
    bool m_terminated = false;
    QMap<QString, QString> m_reportedDownloadErrors;
};

}  // namespace sayvane
