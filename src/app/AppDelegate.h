#pragma once

#include "app/AppEnvironment.h"
#include "config/Config.h"
#include "config/ConfigStore.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace sayvane {

class HotkeyMonitor;
class ModelDownloader;
class RecordingIndicator;
class SignalBridge;
class Timer;
class UpdateChecker;
struct WhisperModel;

// The application shell: owns every long-lived component, runs the launch
// sequence, the dictation flow, the tray menu and the windows. One per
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

        static EngineKey of(const Config& config)
        {
            return {config.modelPath, config.whisperServerPath, config.serverPort, config.provider};
        }
        bool operator==(const EngineKey& other) const = default;
    };

    static constexpr int kMinSamples = 4800;
    static constexpr float kSilencePeak = 0.015f;
    static constexpr double kSampleRate = 16000.0;
    static constexpr int kHistoryLimit = 10;
    static constexpr int kHistoryTitleLength = 50;
    static constexpr std::chrono::milliseconds kEngineDebounce{1000};
    static constexpr std::chrono::milliseconds kAccessibilityPoll{3000};
    static constexpr int kAccessibilityAlertAt = 15;
    static constexpr std::chrono::milliseconds kFirstRunDelay{1000};
    static constexpr std::chrono::milliseconds kUpdateCheckDelay{4000};
    static constexpr std::chrono::milliseconds kManualUpdateVerdict{2500};

    explicit AppDelegate(AppEnvironment environment = AppEnvironment::production(),
                         QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence; call once when the event loop is about to run.
    void applicationDidFinishLaunching();
    // Stops the engine's server, then the key listener. Runs once, from the
    // application's aboutToQuit, whatever asked for the termination.
    void applicationWillTerminate();
    // The normal termination: the event loop ends and aboutToQuit follows.
    static void terminate();

    // The local engine supervisor, made on first use.
    EngineControl& engine();
    bool engineCreated() const { return m_engine != nullptr; }
    void restartEngine();

    // The dictation flow.
    void beginDictation();
    void hotkeyReleased();
    void finishDictation();
    void cancelDictation();
    bool transcriberIsReady();
    void transcribe(const std::vector<float>& samples);
    // The end of a sleep and a change of the default input device.
    void handleWake();
    void handleInputDeviceChanged();

    // The tray menu.
    static QString hintText(HotkeyChoice hotkey, ActivationMode mode);
    static QString historyTitle(const QString& text);
    // Status line for `config` (and the engine's state for local).
    QString statusText(const Config& config);
    void refreshStatus();
    void menuWillOpen();
    void rebuildHistoryMenu();
    void copyHistoryItem(QAction* sender);
    void clearHistory();

    // Windows and first launch.
    void openSettings();
    void openWelcome();
    void openAbout();
    void runFirstRunWindowRule();
    void runFirstLaunchFlowIfNeeded();
    void ensureAccessibilityAndStartHotkey();
    void onModelInstalled(const WhisperModel& model);
    void checkForUpdatesNow();
    void openUpdate();

    // State, for the owner's tests.
    ConfigStore& store() { return *m_store; }
    HotkeyMonitor& hotkey() { return *m_hotkey; }
    ModelDownloader& downloader() { return *m_downloader; }
    RecordingIndicator& indicator() { return *m_indicator; }
    UpdateChecker& updateChecker() { return *m_updateChecker; }
    bool isDictating() const { return m_isDictating; }
    const QStringList& history() const { return m_history; }
    const std::optional<EngineKey>& runningEngineKey() const { return m_runningEngineKey; }
    qint64 axPollCount() const { return m_axPollCount; }
    bool iconShowsRecording() const { return m_iconRecording; }
    QSystemTrayIcon* statusItem() const { return m_statusItem; }
    QMenu* statusMenu() const { return m_menu.get(); }
    QAction* statusMenuItem() const { return m_statusMenuItem; }
    QAction* hintMenuItem() const { return m_hintMenuItem; }
    QAction* micMenuItem() const { return m_micMenuItem; }
    QAction* updateMenuItem() const { return m_updateMenuItem; }
    QAction* updateSeparator() const { return m_updateSeparator; }
    QMenu* historyMenu() const { return m_historyMenu; }
    QWidget* settingsWindow() const { return m_settingsWindow; }
    QWidget* welcomeWindow() const { return m_welcomeWindow; }
    QWidget* aboutWindow() const { return m_aboutWindow; }
    // Number of times the engine observer stopped and restarted the engine.
    int engineRelaunches() const { return m_engineRelaunches; }

private:
    void setupStatusItem();
    void observeConfigChanges();
    void startEngine();
    void startHotkey();
    void playCue(const QString& name);
    // What finishing and cancelling share: the recording state ends, the
    // toggle cap and Escape are disarmed, and the cue plays.
    void endListening(const QString& cue);
    void setIcon(bool recording);
    void alert(const QString& message, const QString& informative);
    void showUpdate(const QString& version);
    void completeTranscription(const EngineControl::Result& result, qint64 startedMs,
                               double audioSeconds);
    void engineKeyPassed(const EngineKey& key);
    void watchSleep();
    QWidget* openWindow(QPointer<QWidget>& field, const QString& title,
                        const std::function<QWidget*()>& makeView);

private slots:
    void onPrepareForSleep(bool start);

private:
    AppEnvironment m_env;
    Clock& m_clock;

    // In the order the shell makes them.
    QSystemTrayIcon* m_statusItem = nullptr;
    std::unique_ptr<ConfigStore> m_store;
    std::unique_ptr<HotkeyMonitor> m_hotkey;
    std::unique_ptr<EngineControl> m_engine;
    std::unique_ptr<RecorderControl> m_recorder;
    std::unique_ptr<ModelDownloader> m_downloader;
    std::unique_ptr<RecordingIndicator> m_indicator;
    std::unique_ptr<UpdateChecker> m_updateChecker;
    std::optional<qint64> m_pressStartedMs;
    bool m_isDictating = false;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_statusMenuItem = nullptr;
    QAction* m_hintMenuItem = nullptr;
    QAction* m_micMenuItem = nullptr;
    QAction* m_updateMenuItem = nullptr;
    QAction* m_updateSeparator = nullptr;
    QMenu* m_historyMenu = nullptr;
    QPointer<QWidget> m_settingsWindow;
    QPointer<QWidget> m_aboutWindow;
    std::optional<EngineKey> m_runningEngineKey;
    std::vector<std::unique_ptr<SignalBridge>> m_signalSources;
    QPointer<QWidget> m_welcomeWindow;
    qint64 m_axPollCount = 0;
    std::unique_ptr<Timer> m_maxDurationTimer;
    QStringList m_history;

    // The observers' memories and the engine key's debounce.
    std::optional<std::pair<HotkeyChoice, ActivationMode>> m_lastKeyPair;
    std::optional<EngineKey> m_lastEngineKey;
    std::optional<Config> m_lastStatusConfig;
    std::optional<EngineKey> m_pendingEngineKey;
    std::unique_ptr<Timer> m_engineDebounce;
    int m_engineRelaunches = 0;
    bool m_iconRecording = false;
    bool m_terminated = false;
    bool m_hotkeyStarted = false;
};

}  // namespace sayvane
