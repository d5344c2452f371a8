#pragma once

// A shell wired to scripted parts: an engine and a recorder the test steers,
// a key source it feeds, and records of every alert, sound, paste and page
// opened. Time is a ManualClock.

#include "app/AppDelegate.h"
#include "app/DictationController.h"
#include "app/TrayMenu.h"
#include "app/WindowKeeper.h"
#include "config/Log.h"
#include "core/ManualClock.h"
#include "models/ModelDownloader.h"
#include "models/UpdateChecker.h"
#include "support/PillParts.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"
#include "support/doubles/RecordingPlatform.h"
#include "system/HotkeyMonitor.h"
#include "system/TextInjector.h"
#include "ui/AppIcons.h"
#include "ui/RecordingIndicator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <utility>

namespace sayvane::test {

class FakeEngine final : public EngineControl {
public:
    State current = State::stopped;
    int starts = 0;
    int stops = 0;
    // The shell's store, and the engine settings of each start.
    ConfigStore* store = nullptr;
    QList<AppDelegate::EngineKey> startedWith;
    std::vector<std::pair<std::vector<float>, Completion>> requests;
    // The language and prompt of each request, in the same order.
    std::vector<TranscriptionRequest> asked;

    State state() const override { return current; }
    void start() override
    {
        ++starts;
        if (store)
            startedWith << AppDelegate::EngineKey::of(store->config());
        if (current != State::starting && current != State::ready)
            setState(State::ready);
    }
    void stop() override
    {
        ++stops;
        setState(State::stopped);
    }
    void transcribe(const AudioClip& clip, const TranscriptionRequest& request, Completion completion) override
    {
        requests.emplace_back(clip.samples(), std::move(completion));
        asked.push_back(request);
    }
    QString message;
    QString stateText() const override { return message; }
    bool restarting = false;
    bool isRestarting() const override { return restarting; }
    // The model switches asked for, answered by the test.
    std::vector<std::pair<QString, std::function<void(std::optional<Error>)>>> loads;
    bool loadModel(const QString& modelPath, std::function<void(std::optional<Error>)> done) override
    {
        loads.emplace_back(modelPath, std::move(done));
        return true;
    }
    void setState(State state)
    {
        current = state;
        emit stateChanged();
    }
};

class FakeRecorder final : public RecorderControl {
public:
    std::optional<Error> startError;
    std::vector<float> samples = std::vector<float>(16000, 0.2f);
    float peak = 0.2f;
    std::optional<QString> deviceName = QStringLiteral("Virtual Microphone");
    int starts = 0;
    int stops = 0;
    bool recording = false;
    std::function<void()> onDeviceChanged;
    // finish(): the tail asked for, and (with holdFinish) the hand-over the
    // test releases with releaseFinish(), as a tail running in real time.
    bool holdFinish = false;
    std::optional<double> lastTail;
    std::function<void(RecordedAudio)> heldFinish;
    QList<bool> keepReadyCalls;

    std::optional<Error> start() override
    {
        ++starts;
        // A recording still taking its tail ends here, as the real one does.
        releaseFinish();
        if (startError)
            return startError;
        recording = true;
        return std::nullopt;
    }
    void finish(double tailSeconds, std::function<void(RecordedAudio)> done) override
    {
        lastTail = tailSeconds;
        heldFinish = std::move(done);
        if (!holdFinish)
            releaseFinish();
    }
    void releaseFinish()
    {
        if (heldFinish)
            (void)stop();
    }
    void setKeepReady(bool on) override { keepReadyCalls << on; }
    std::vector<float> stop() override
    {
        ++stops;
        recording = false;
        if (auto done = std::exchange(heldFinish, {}))
            done({samples, peak});
        return samples;
    }
    float currentLevel() const override { return recording ? 0.5f : 0.0f; }
    float sessionPeak() const override { return peak; }
    // With `live`, the samples are what has been recorded so far (a test
    // grows them while the key is held), and the pieces see them.
    bool live = false;
    std::vector<float> samplesSince(std::size_t from) const override
    {
        if (!live || !recording || from >= samples.size())
            return {};
        return std::vector<float>(samples.begin() + std::ptrdiff_t(from), samples.end());
    }
    std::optional<QString> defaultInputDeviceName() override { return deviceName; }
    void startDeviceChangeMonitoring(std::function<void()> callback) override { onDeviceChanged = std::move(callback); }
    // The recording's device goes away: finish() hands over what it has.
    std::function<void()> onCaptureLost;
    void setCaptureLostHandler(std::function<void()> callback) override { onCaptureLost = std::move(callback); }

    QList<AudioSource> sourceList;
    QString preferred;
    // The preferred source is not there: recordings fall back to the default.
    bool preferredMissing = false;
    QList<AudioSource> sources() override { return sourceList; }
    void setPreferredSource(const QString& source) override { preferred = source; }
    bool preferredSourceMissing() const override { return !preferred.isEmpty() && preferredMissing; }
};

// A top-level widget of this process by its object name (null: none).
inline QWidget* topLevelNamed(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name)
            return widget;
    return nullptr;
}

// The tray item and its menu as the user sees them, found by their object
// names.
struct TrayView {
    AppDelegate* app = nullptr;

    QMenu* statusMenu() const { return qobject_cast<QMenu*>(topLevelNamed(QStringLiteral("trayMenu"))); }
    QAction* action(const char* name) const
    {
        QMenu* menu = statusMenu();
        return menu ? menu->findChild<QAction*>(QLatin1String(name)) : nullptr;
    }
    QMenu* submenu(const char* name) const
    {
        QMenu* menu = statusMenu();
        return menu ? menu->findChild<QMenu*>(QLatin1String(name)) : nullptr;
    }
    QSystemTrayIcon* statusItem() const { return app->findChild<QSystemTrayIcon*>(QStringLiteral("trayIcon")); }
    QAction* statusMenuItem() const { return action("trayStatus"); }
    QAction* hintMenuItem() const { return action("trayHint"); }
    QAction* updateMenuItem() const { return action("trayUpdate"); }
    QAction* updateSeparator() const { return action("trayUpdateSeparator"); }
    QAction* retryLastMenuItem() const { return action("trayRetryLast"); }
    QMenu* microphoneMenu() const { return submenu("trayMicrophones"); }
    QAction* micMenuItem() const { return microphoneMenu() ? microphoneMenu()->menuAction() : nullptr; }
    QMenu* historyMenu() const { return submenu("trayHistory"); }
    QMenu* recordingsMenu() const { return submenu("trayRecordings"); }
    // The item shows the icon of a running recording.
    bool iconShowsRecording() const
    {
        const QSystemTrayIcon* item = statusItem();
        return item && item->icon().pixmap(32).toImage() == AppIcons::tray(true).pixmap(32).toImage();
    }
    // The menu opens.
    void aboutToShow() const { emit statusMenu()->aboutToShow(); }
    void copyHistoryItem(QAction* item) const { app->findChild<TrayMenu*>()->copyHistoryItem(item); }
};

// The Settings, Welcome and About windows, found by their object names.
struct WindowsView {
    AppDelegate* app = nullptr;
    const std::optional<SettingsSection>* section = nullptr;

    QWidget* settingsWindow() const { return topLevelNamed(QStringLiteral("settingsWindow")); }
    QWidget* welcomeWindow() const { return topLevelNamed(QStringLiteral("welcomeWindow")); }
    QWidget* aboutWindow() const { return topLevelNamed(QStringLiteral("aboutWindow")); }
    // The section Settings was last scrolled to.
    std::optional<SettingsSection> settingsSection() const { return *section; }
    void openSettings() const { app->openSettings(); }
    void openAbout() const { TrayView{app}.action("trayAbout")->trigger(); }
};

struct Alert {
    QString message;
    QString informative;
    QList<Notice::Action> actions;
};

class AppShellTest : public ::testing::Test {
protected:
    ManualClock clock;
    FakeEngine* engine = nullptr;
    FakeRecorder* recorder = nullptr;
    // Keys, paste, clipboard, keyboard access and sleep: recording doubles.
    // A paste lands while the injector reports a focused window; every text
    // put on the clipboard is in platform.clipboard->writes.
    RecordingPlatform platform;
    std::vector<Alert> alerts;
    QStringList sounds;
    int beeps = 0;
    QList<QUrl> openedUrls;
    QTcpServer silentRepository;
    // Whether the desktop shows tray icons.
    bool trayShown = true;
    std::unique_ptr<AppDelegate> app;
    // The section the shell last scrolled Settings to.
    std::optional<SettingsSection> settingsSection;

    // The shell's components, found in its object tree.
    template <typename Component>
    Component& component() const
    {
        auto* found = app->findChild<Component*>();
        EXPECT_NE(found, nullptr);
        return *found;
    }
    ConfigStore& store() const { return component<ConfigStore>(); }
    HotkeyMonitor& hotkey() const { return component<HotkeyMonitor>(); }
    ModelDownloader& downloader() const { return component<ModelDownloader>(); }
    UpdateChecker& updateChecker() const { return component<UpdateChecker>(); }
    DictationController& dictation() const { return component<DictationController>(); }
    RecordingIndicator& indicator() const { return component<RecordingIndicator>(); }
    TrayView tray() const { return TrayView{app.get()}; }
    WindowsView windows() const { return WindowsView{app.get(), &settingsSection}; }
    // The engine settings the local engine last started with.
    std::optional<AppDelegate::EngineKey> runningEngineKey() const
    {
        if (!engine || engine->startedWith.isEmpty())
            return std::nullopt;
        return engine->startedWith.last();
    }
    // How often a change of the engine settings stopped the local engine and
    // started it again.
    int engineRelaunches() const { return engine ? engine->stops : 0; }
    // The texts of "Recent Dictations", newest first, as the menu holds them.
    QStringList historyTexts() const
    {
        tray().aboutToShow();
        QStringList texts;
        for (const QAction* item : tray().historyMenu()->actions())
            if (!item->data().toString().isEmpty())
                texts << item->data().toString();
        return texts;
    }
    // Where texts are typed instead of pasted: none unless a test sets one.
    std::shared_ptr<TextTyper> typer;

    RecordingKeyEventSource* keys() const { return platform.keys; }
    const QStringList& inserted() const { return platform.clipboard->writes; }

    // Writes config.json before the shell reads it.
    void writeConfig(const Config& config)
    {
        QDir().mkpath(QFileInfo(Config::configURL()).absolutePath());
        config.save();
    }

    AppEnvironment environment()
    {
        AppEnvironment env;
        env.clock = &clock;
        env.makeEngine = [this](ConfigStore& store) {
            auto made = std::make_unique<FakeEngine>();
            made->store = &store;
            engine = made.get();
            return made;
        };
        env.makeRecorder = [this] {
            auto made = std::make_unique<FakeRecorder>();
            recorder = made.get();
            return made;
        };
        env.platform = platform.services();
        env.platform.typer = typer;
        env.transcribeRemote = [this](const AudioClip& clip, const Config&, const TranscriptionRequest& request,
                                      EngineControl::Completion completion) {
            // Remote requests land in the same list as local ones.
            app->engine();
            engine->requests.emplace_back(clip.samples(), std::move(completion));
            engine->asked.push_back(request);
        };
        env.playSound = [this](CuePlayer::Cue cue) { sounds << CuePlayer::soundName(cue); };
        env.beep = [this] { ++beeps; };
        env.showAlert = [this](const Notice& notice) {
            alerts.push_back({notice.message, notice.informative, notice.actions});
        };
        env.openUrl = [this](const QUrl& url) { openedUrls << url; };
        env.trayAvailable = [this] { return trayShown; };
        env.makeSettingsView = [](ConfigStore&, EngineControl&, ModelDownloader&, EngineInstaller&) -> QWidget* {
            return new QLabel(QStringLiteral("settings"));
        };
        env.makeWelcomeView = [](ConfigStore&, EngineControl&, ModelDownloader&, EngineInstaller&,
                                 std::function<void()>) -> QWidget* { return new QLabel(QStringLiteral("welcome")); };
        env.makeAboutView = [](ConfigStore&) -> QWidget* { return new QLabel(QStringLiteral("about")); };
        env.showSettingsSection = [this](QWidget*, SettingsSection section) { settingsSection = section; };
        return env;
    }

    // Constructs and launches the shell. The first-run and update steps are
    // still pending afterwards (they wait on the clock).
    void launch()
    {
        app = std::make_unique<AppDelegate>(environment());
        app->launch();
    }

    void SetUp() override
    {
        // Model downloads go to a loopback server that takes the request and
        // never answers, never the internet: a download neither ends nor fails
        // during a test unless the test says so.
        ASSERT_TRUE(silentRepository.listen(QHostAddress::LocalHost, 0));
        qputenv("SAYVANE_MODEL_REPOSITORY_URL",
                "http://127.0.0.1:" + QByteArray::number(silentRepository.serverPort()) + "/");
        qunsetenv("SAYVANE_UPDATE_HOST");
        platform.input->focus.exists = true;
    }

    void TearDown() override
    {
        app.reset();
        Log::flush();
    }

    Config config() { return store().config(); }
    void setConfig(const std::function<void(Config&)>& change)
    {
        Config c = store().config();
        change(c);
        store().setConfig(c);
    }

    // Key press and release of the configured key, as the listener reports
    // them (queued to the event loop).
    void pressKey(int code = 100) { feed(code, true); }
    void releaseKey(int code = 100) { feed(code, false); }
    void feed(int code, bool pressed)
    {
        ASSERT_NE(keys(), nullptr);
        keys()->feed(code, pressed);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // A press, `heldMs` of time, and a release.
    void dictate(int heldMs = 1000)
    {
        pressKey();
        clock.advance(std::chrono::milliseconds(heldMs));
        releaseKey();
    }

    bool pillVisible() { return test::pill::panel() && test::pill::panel()->isVisible(); }
    QString pillText() { return test::pill::label() ? test::pill::label()->text() : QString(); }

    static QStringList logLines()
    {
        Log::flush();
        QFile file(QDir(Log::dir()).filePath(QStringLiteral("sayvane.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.mid(20);  // without the time stamp
        return lines;
    }
    static QStringList logLinesStartingWith(const QString& prefix)
    {
        return logLines().filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix)));
    }
};

}  // namespace sayvane::test
