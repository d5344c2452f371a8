#include "app/AppDelegate.h"

#include "app/DeliveredRecordings.h"
#include "app/DictationController.h"
#include "app/FolderModelAdopter.h"
#include "app/HistoryKeeper.h"
#include "app/RecordingStore.h"
#include "app/Retranscriber.h"
#include "app/SignalBridge.h"
#include "app/TrayMenu.h"
#include "app/WindowKeeper.h"
#include "config/Log.h"
#include "core/AppInfo.h"
#include "core/PlatformTexts.h"
#include "core/ServiceSettings.h"
#include "core/UserDefaults.h"
#include "models/ModelChoice.h"
#include "models/ModelDownloader.h"
#include "models/ModelTimings.h"
#include "models/UpdateChecker.h"
#include "models/WhisperModel.h"
#include "system/HotkeyMonitor.h"
#include "system/TextInjector.h"
#include "ui/EngineInstaller.h"
#include "ui/RecordingIndicator.h"
#include "ui/SettingsView.h"
#include "ui/WelcomeView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <csignal>

namespace sayvane {

AppDelegate::AppDelegate(AppEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_clock(*m_env.clock)
{
    PlatformServices& platform = m_env.platform;
    // 1. No tray item yet. 2. The store loads (and migrates) the settings.
    m_store = std::make_unique<ConfigStore>();
    // 3. The key listener; the engine waits for its first use.
    m_hotkey = std::make_unique<HotkeyMonitor>(m_clock, platform.makeKeySource);
    // 4. Recorder, downloader, pill.
    m_recorder = m_env.makeRecorder();
    m_downloader = std::make_unique<ModelDownloader>();
    m_installer = std::make_unique<EngineInstaller>();
    m_indicator = std::make_unique<RecordingIndicator>(m_clock, platform.pill.get());
    // 5. The update checker (last check under "lastUpdateCheck", 20 hours).
    m_updateChecker = std::make_unique<UpdateChecker>(m_clock);

    // The jobs of the shell.
    m_injector = std::make_unique<TextInjector>(*platform.clipboard, *platform.input, m_clock);
    m_injector->setTyping(platform.typer, [this] {
        const Config& config = m_store->config();
        return TextInjector::Typing{config.typeText, config.typeWhenPasteFails};
    });
    m_injector->setTerminalApps([this] {
        QStringList apps = m_store->config().terminalPasteApps.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (QString& app : apps)
            app = app.trimmed();
        return apps;
    });
    connect(m_injector.get(), &TextInjector::typingStopped, this, [this](qsizetype typed, qsizetype total) {
        notify(Notice{tr("Typing stopped"),
                      tr("%1 of %2 characters were typed before a key was pressed or the focus moved. The whole "
                         "text is in Recent Dictations.")
                          .arg(typed)
                          .arg(total),
                      {}});
    });
    const auto engine = [this]() -> EngineControl& { return this->engine(); };
    m_windows = std::make_unique<WindowKeeper>(WindowKeeper::Views{
        [this]() -> QWidget* {
            QWidget* view = m_env.makeSettingsView
                ? m_env.makeSettingsView(*m_store, this->engine(), *m_downloader, *m_installer)
                : nullptr;
            if (auto* settings = qobject_cast<SettingsView*>(view))
                connect(settings, &SettingsView::engineInstallStarted, this, [this] { m_installFromSettings = true; });
            return view;
        },
        [this](std::function<void()> onDone) -> QWidget* {
            QWidget* view = m_env.makeWelcomeView
                ? m_env.makeWelcomeView(*m_store, this->engine(), *m_downloader, *m_installer, std::move(onDone))
                : nullptr;
            if (auto* welcome = qobject_cast<WelcomeView*>(view))
                connect(welcome, &WelcomeView::engineInstallStarted, this, [this] { m_installFromSettings = false; });
            return view;
        },
        [this]() -> QWidget* { return m_env.makeAboutView ? m_env.makeAboutView(*m_store) : nullptr; },
        m_env.showSettingsSection,
    });
    m_tray = std::make_unique<TrayMenu>(
        TrayMenu::Parts{*m_store, engine, *m_recorder, m_history, *platform.clipboard, *m_indicator},
        TrayMenu::Commands{
            [this] { openUpdate(); },
            [this] { m_windows->openSettings(); },
            [this] { restartEngine(); },
            [this] { checkForUpdatesNow(); },
            [this] { m_windows->openAbout(); },
            [] { AppDelegate::terminate(); },
            [this](SettingsSection section) { m_windows->openSettingsAt(section); },
            [this] { m_injector->restoreKeptClipboard(); },
            [this] { m_historyKeeper->openWindow(); },
            [this] { m_windows->openWelcome(); },
        });
    connect(m_injector.get(), &TextInjector::keptClipboardChanged, m_tray.get(), &TrayMenu::offerEarlierClipboard);
    m_dictation = std::make_unique<DictationController>(
        DictationController::Parts{*m_store, *m_hotkey, *m_recorder, *m_indicator, *m_injector, m_history, m_clock,
                                   engine},
        DictationController::Shell{
            m_env.transcribeRemote,
            m_env.playSound,
            m_env.beep,
            [this](const Notice& notice) { notify(notice); },
            [this] { m_windows->openSettings(); },
            [this](bool recording) { m_tray->setIcon(recording); },
            [this](SettingsSection section) { m_windows->openSettingsAt(section); },
            [this] { return modelDownloadProgress(); },
            [input = platform.input.get()] {
                return input->capabilities().queryFocus ? input->focusedWindow().windowClass : QString();
            },
        });
    reportFailedDownloads();
    reportEngineInstalls();
    keepRecordings();
    m_historyKeeper = std::make_unique<HistoryKeeper>(
        HistoryKeeper::Parts{*m_store, m_clock, m_history, *m_injector, *platform.input, *platform.clipboard,
                             *m_indicator, [this](const Notice& notice) { notify(notice); }},
        QString(), this);
    m_historyKeeper->follow(*m_dictation);
    m_retranscriber = std::make_unique<Retranscriber>(
        Retranscriber::Parts{*m_store, engine, m_env.makeEngine, m_env.transcribeRemote});
    m_historyKeeper->offerTranscribeAgain(*m_delivered, *m_retranscriber);

    // The components are the shell's children in the object tree, where
    // they can be found (QObject::findChild, dumpObjectTree); each is still
    // owned, and deleted before the shell, by its unique_ptr.
    for (QObject* component :
         std::initializer_list<QObject*>{m_store.get(), m_hotkey.get(), m_downloader.get(), m_indicator.get(),
                                         m_updateChecker.get(), m_injector.get(), m_dictation.get(), m_tray.get()})
        component->setParent(this);
}

void AppDelegate::keepRecordings()
{
    m_recordings = std::make_unique<RecordingStore>(m_clock);
    m_dictation->keepRecordingsIn(m_recordings.get());
    m_delivered = std::make_unique<DeliveredRecordings>(*m_store, m_clock);
    m_dictation->keepDeliveredIn(m_delivered.get());
    QPointer<DictationController> dictation(m_dictation.get());
    m_tray->setRecordings(TrayMenu::Recordings{
        [dictation] { return dictation ? dictation->failedRecordings() : QList<RecordingStore::Entry>{}; },
        [dictation](const QString& id) {
            if (dictation)
                dictation->retryRecording(id);
        },
        [this] {
            QDir().mkpath(m_recordings->folder());
            if (m_env.openUrl)
                m_env.openUrl(QUrl::fromLocalFile(m_recordings->folder()));
        },
        [this] { return m_clock.now(); },
        [dictation] {
            if (dictation)
                dictation->deleteFailedRecordings();
        },
    });
}

AppDelegate::~AppDelegate() = default;

EngineControl& AppDelegate::engine()
{
    if (!m_engine) {
        m_engine = m_env.makeEngine(*m_store);
        m_engine->setParent(this);
    }
    return *m_engine;
}

// ---------------------------------------------------------------------------
// Lifecycle

void AppDelegate::launch()
{
    turnSignalsIntoTermination();    // 1, 2
    m_tray->setup();                 // 3
    observeConfigChanges();          // 4
    refreshStatusOnEngineChanges();  // 5
    listenForConfiguredKey();        // 6
    cancelOnPillButton();            // 7
    adoptInstalledModels();          // 8
    adoptModelsInTheFolder();
    keepModelTimings();
    startEngine();  // 9
    logLaunch();    // 10
    m_dictation->noteLeftoverRecordings();
    m_delivered->start();
    m_historyKeeper->start();
    watchSleep();                              // 11
    watchInputDevice();                        // 12
    startHotkeyOnceKeyboardAccessIsGranted();  // 13
    runFirstLaunchFlowIfNeeded();              // 14
    showUpdatesWhenFound();                    // 15
    scheduleUpdateCheck();                     // 16
    scheduleFirstRunWindowRule();              // 17
    reportAMissingTray();
    reportAnUnreadableConfig();
    reportFailedSaves();
}

void AppDelegate::activate(KeyEventSource::Activation activation) { m_hotkey->activate(activation); }

void AppDelegate::turnSignalsIntoTermination()
{
    // SIGTERM and SIGINT end the program the normal way.
    for (int sig : {SIGTERM, SIGINT}) {
        ::signal(sig, SIG_IGN);
        QPointer<AppDelegate> self(this);
        m_signalSources.push_back(std::make_unique<SignalBridge>(sig, [self] {
            if (self)
                AppDelegate::terminate();
        }));
    }
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppDelegate::shutdown, Qt::UniqueConnection);
}

void AppDelegate::refreshStatusOnEngineChanges()
{
    connect(&engine(), &EngineControl::stateChanged, m_tray.get(), &TrayMenu::refreshStatus);
}

void AppDelegate::listenForConfiguredKey()
{
    m_hotkey->setBindings(m_store->config().bindings());
    // A key another program grabbed first never reaches us.
    connect(m_hotkey.get(), &HotkeyMonitor::bindingsTaken, this, [this](const QList<KeyBinding>& taken) {
        for (const KeyBinding& binding : taken) {
            const QString message = tr("%1 is already taken by another program").arg(binding.title());
            Log::log(QStringLiteral("hotkey: %1 is grabbed by another program").arg(binding.keysText()));
            QPointer<AppDelegate> self(this);
            notify(Notice{message,
                          tr("Choose another key in Settings, or free it in the other program."),
                          {{tr("Open Settings"), [self] {
                                if (self)
                                    self->m_windows->openSettingsAt(SettingsSection::dictation);
                            }}}});
        }
    });
    // The trigger's activations reach the dictation whether or not the key
    // listener runs (under Wayland without keyboard access it never does).
    m_dictation->connectHotkey();
}

std::function<void()> AppDelegate::toDictation(void (DictationController::*step)())
{
    QPointer<DictationController> dictation(m_dictation.get());
    return [dictation, step] {
        if (dictation)
            (dictation.data()->*step)();
    };
}

void AppDelegate::cancelOnPillButton()
{
    connect(m_indicator.get(), &RecordingIndicator::cancelRequested, m_dictation.get(), &DictationController::cancel);
}

void AppDelegate::adoptInstalledModels()
{
    // A newly installed model may become the configured one.
    connect(m_downloader.get(), &ModelDownloader::modelInstalled, this, &AppDelegate::onModelInstalled);
}

void AppDelegate::adoptModelsInTheFolder()
{
    m_folderModels = std::make_unique<FolderModelAdopter>(*m_store, m_clock);
    m_folderModels->start();
}

void AppDelegate::keepModelTimings()
{
    connect(&engine(), &EngineControl::modelTimed, this,
            [](const QString& modelPath, qint64 ms) { ModelTimings::record(modelPath, ms); });
    connect(&engine(), &EngineControl::fellBackToCpu, this, [this](const QString& reason) {
        notify(Notice{tr("The graphics card could not run the speech engine"),
                      tr("whisper-server runs on the processor instead, which is slower: %1.").arg(reason),
                      {}});
    });
}

void AppDelegate::logLaunch()
{
    const QString version = AppInfo::version();
    Log::log(QStringLiteral("app: launched Sayvane ") + (version.isEmpty() ? QStringLiteral("dev") : version));
}

void AppDelegate::watchSleep() { m_env.platform.sleep->start(toDictation(&DictationController::handleWake)); }

void AppDelegate::watchInputDevice()
{
    m_recorder->startDeviceChangeMonitoring(toDictation(&DictationController::handleInputDeviceChanged));
    keepMicrophoneReadyAsConfigured();
}

void AppDelegate::keepMicrophoneReadyAsConfigured()
{
    // A ready microphone is open on the chosen input, and moves when it is changed.
    m_store->subscribe(this, [this](const Config& config) {
        m_recorder->setPreferredSource(config.inputSource);
        m_recorder->setKeepReady(config.keepMicrophoneReady);
    });
}

void AppDelegate::showUpdatesWhenFound()
{
    connect(m_updateChecker.get(), &UpdateChecker::updateFound, this,
            [this](const UpdateChecker::Available& available) { m_tray->showUpdate(available.version); });
}

void AppDelegate::scheduleUpdateCheck()
{
    m_clock.singleShot(kUpdateCheckDelay, this,
                       [this] { m_updateChecker->checkIfDue(m_store->config().checkForUpdates, false); });
}

void AppDelegate::scheduleFirstRunWindowRule()
{
    m_clock.singleShot(kFirstRunDelay, this, [this] { runFirstRunWindowRule(); });
}

void AppDelegate::reportAnUnreadableConfig()
{
    const QString problem = m_store->loadProblem();
    if (problem.isEmpty())
        return;
    QPointer<AppDelegate> self(this);
    notify(Notice{m_store->loadProblemTitle(), problem, {{tr("Open Settings"), [self] {
                                                              if (self)
                                                                  self->m_windows->openSettings();
                                                          }}}});
}

void AppDelegate::reportFailedSaves()
{
    // Told at once, and again only when the reason changes.
    const auto tell = [this] {
        const QString problem = m_store->saveProblem();
        if (problem.isEmpty())
            return;
        QPointer<AppDelegate> self(this);
        notify(Notice{tr("Sayvane could not save your settings"), problem, {{tr("Open Settings"), [self] {
                                                                                 if (self)
                                                                                     self->m_windows->openSettings();
                                                                             }}}});
    };
    connect(m_store.get(), &ConfigStore::saveProblemChanged, this, tell);
    tell();
}

void AppDelegate::reportAMissingTray()
{
    if (!m_env.trayAvailable || m_env.trayAvailable())
        return;
    // A panel started at login may come up after Sayvane.
    m_clock.singleShot(kTrayHostGrace, this, [this] {
        if (m_env.trayAvailable())
            return;
        // Said with Settings at the first start only: opened at every start
        // they would take the focus from what the user types in.
        const QString told = QString::fromLatin1(UserDefaults::kToldNoTray);
        if (UserDefaults::boolValue(told)) {
            Log::log(QStringLiteral("app: no system tray on this desktop — Settings open when Sayvane is started "
                                    "again"));
            return;
        }
        UserDefaults::setValue(told, true);
        Log::log(QStringLiteral("app: no system tray on this desktop — Settings opened instead"));
        alert(tr("Sayvane has no tray icon on this desktop"),
              PlatformTexts::noTrayHost(m_env.platform.session.isGnome()));
        m_windows->openSettings();
    });
}

void AppDelegate::terminate() { QCoreApplication::quit(); }

void AppDelegate::shutdown()
{
    if (m_terminated)
        return;
    m_terminated = true;
    if (m_engine)
        m_engine->shutdown();
    m_hotkey->stop();
}

void AppDelegate::alert(const QString& message, const QString& informative)
{
    notify(Notice{message, informative, {}});
}

void AppDelegate::notify(const Notice& notice)
{
    if (m_env.showAlert)
        m_env.showAlert(notice);
}

// ---------------------------------------------------------------------------
// The configuration observers and the local engine

void AppDelegate::observeConfigChanges()
{
    // The key observer: the listener's key and the hint line.
    m_store->subscribe(this, [this](const Config& config) {
        const QList<KeyBinding> bindings = config.bindings();
        if (m_lastBindings == bindings)
            return;
        m_lastBindings = bindings;
        m_hotkey->setBindings(bindings);
        m_tray->setHint(bindings.first());
    });

    // The engine observer: a changed key passes once it has been left alone
    // for a second.
    m_engineDebounce = m_clock.createTimer();
    m_engineDebounce->setSingleShot(true);
    m_engineDebounce->setCallback([this] {
        if (m_pendingEngineKey) {
            const EngineKey key = *m_pendingEngineKey;
            m_pendingEngineKey.reset();
            engineKeyPassed(key);
        }
    });
    m_store->subscribe(this, [this](const Config& config) {
        const EngineKey key = EngineKey::of(config);
        if (m_lastEngineKey && *m_lastEngineKey == key)
            return;
        m_lastEngineKey = key;
        m_pendingEngineKey = key;
        m_engineDebounce->start(kEngineDebounce);
    });

    // The status observer. It renders the value being assigned, which the
    // store has not stored yet.
    m_store->subscribe(this, [this](const Config& config) {
        if (m_lastStatusConfig && *m_lastStatusConfig == config)
            return;
        m_lastStatusConfig = config;
        m_tray->showStatus(config);
    });
}

void AppDelegate::engineKeyPassed(const EngineKey& key)
{
    if (m_runningEngineKey && *m_runningEngineKey == key)
        return;
    if (m_runningEngineKey && switchModel(*m_runningEngineKey, key))
        return;
    engine().stop();
    startEngine();
}

bool AppDelegate::switchModel(EngineKey from, EngineKey to)
{
    EngineKey sameModel = to;
    sameModel.modelPath = from.modelPath;
    if (!(sameModel == from) || to.provider != TranscriptionProvider::local
        || engine().state() != EngineControl::State::ready || !QFileInfo(to.modelPath).isFile())
        return false;
    m_runningEngineKey = to;
    QPointer<AppDelegate> self(this);
    const bool switching = engine().loadModel(to.modelPath, [self, from, to](std::optional<Error> error) {
        if (!self)
            return;
        self->m_tray->refreshStatus();
        if (!error)
            return;
        // The server may hold no model now: it starts again with the one it had.
        Log::log(QStringLiteral("engine: could not switch to ") + QFileInfo(to.modelPath).fileName()
                 + QStringLiteral(" — ") + error->message);
        Config config = self->m_store->config();
        if (config.modelPath == to.modelPath) {
            config.modelPath = from.modelPath;
            self->m_store->setConfig(config);
        }
        self->notify(
            Notice{tr("Sayvane could not switch to %1").arg(QFileInfo(to.modelPath).fileName()),
                   tr("%1\nDictation goes on with %2.").arg(error->message, QFileInfo(from.modelPath).fileName()),
                   {}});
        self->engine().stop();
        self->startEngine();
    });
    if (!switching) {
        m_runningEngineKey = from;
        return false;
    }
    Log::log(QStringLiteral("engine: switching to ") + QFileInfo(to.modelPath).fileName());
    return true;
}

void AppDelegate::startEngine()
{
    const Config& config = m_store->config();
    m_runningEngineKey = EngineKey::of(config);
    // Also as the second service, for when the chosen one fails.
    if (config.usesLocalEngine())
        engine().start();
    else
        engine().stop();
    m_tray->refreshStatus();
}

void AppDelegate::restartEngine()
{
    engine().stop();
    startEngine();
}

// ---------------------------------------------------------------------------
// Windows and first launch

void AppDelegate::startHotkey()
{
    m_dictation->startHotkey();
    m_tray->refreshStatus();
}

void AppDelegate::openSettings() { m_windows->openSettings(); }

bool AppDelegate::keysComeFromOutside() const
{
    // The trigger or the desktop's portal: no keyboard needs to be heard.
    const QString keys = m_env.platform.keys.name;
    return keys == QLatin1String("trigger") || keys == QLatin1String("portal");
}

void AppDelegate::runFirstRunWindowRule()
{
    if (UserDefaults::boolValue(QString::fromLatin1(UserDefaults::kHasSeenWelcome))) {
        if (m_env.platform.permissions->keyboardAccess() || keysComeFromOutside())
            return;
        m_windows->openSettings();
        return;
    }
    UserDefaults::setValue(QString::fromLatin1(UserDefaults::kHasSeenWelcome), true);
    m_windows->openWelcome();
}

void AppDelegate::runFirstLaunchFlowIfNeeded()
{
    const Config& config = m_store->config();
    if (config.provider != TranscriptionProvider::local)
        return;
    // The defaults stand in for settings (or a service) that could not be
    // read, which may well have chosen a cloud service: no large download on
    // their behalf until the user has seen the notice (Settings and Welcome
    // offer it).
    if (m_store->settingsUnread())
        return;
    for (const ReplacedValue& value : m_store->replacedValues())
        if (value.key == QLatin1String("provider"))
            return;
    const QStringList entries =
        QDir(Config::modelsDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        if (name.endsWith(QStringLiteral(".bin")))
            return;
    }
    if (QFileInfo::exists(config.modelPath))
        return;
    m_downloader->download(ModelChoice::firstModel(ModelChoice::Computer::here(config), config.language));
}

void AppDelegate::startHotkeyOnceKeyboardAccessIsGranted()
{
    if (m_env.platform.permissions->keyboardAccess()) {
        startHotkey();
        return;
    }
    ++m_failedKeyboardAccessChecks;
    if (m_failedKeyboardAccessChecks == kKeyboardAccessAlertAt && !keysComeFromOutside())
        alert(tr("Sayvane cannot hear the keyboard"), m_env.platform.permissions->howToGrant());
    m_clock.singleShot(kKeyboardAccessPoll, this, [this] { startHotkeyOnceKeyboardAccessIsGranted(); });
}

std::optional<double> AppDelegate::modelDownloadProgress() const
{
    const auto& progress = m_downloader->progress();
    // The configured model's download, else any.
    const auto configured = progress.constFind(QFileInfo(m_store->config().modelPath).fileName());
    if (configured != progress.constEnd())
        return *configured;
    if (progress.isEmpty())
        return std::nullopt;
    return progress.first();
}

void AppDelegate::reportFailedDownloads()
{
    connect(m_downloader.get(), &ModelDownloader::errorsChanged, this, [this] {
        const QMap<QString, QString>& errors = m_downloader->errors();
        for (auto it = errors.begin(); it != errors.end(); ++it) {
            if (m_reportedDownloadErrors.value(it.key()) == it.value())
                continue;
            const WhisperModel* model = WhisperModel::find(it.key());
            const QString name = model ? model->title : it.key();
            Log::log(QStringLiteral("models: download of ") + it.key() + QStringLiteral(" failed — ") + it.value());
            QList<Notice::Action> actions;
            if (model) {
                const WhisperModel retry = *model;
                QPointer<ModelDownloader> downloader(m_downloader.get());
                actions.append({tr("Try Again"), [downloader, retry] {
                                    if (downloader)
                                        downloader->download(retry);
                                }});
            }
            notify(Notice{tr("The model download failed"), tr("%1: %2").arg(name, it.value()), actions});
        }
        m_reportedDownloadErrors = errors;
    });
}

void AppDelegate::reportEngineInstalls()
{
    EngineInstaller& installer = *m_installer;
    connect(&installer, &EngineInstaller::finished, this, [this, &installer](bool succeeded) {
        if (succeeded) {
            Log::log(QStringLiteral("engine: whisper-server installed as ") + installer.installedPath());
            return;
        }
        Log::log(QStringLiteral("engine: installing whisper-server failed — ") + installer.errorText().simplified());
        // Either window says why, with the log.
        for (const QWidget* shown : {m_windows->settingsWindow(), m_windows->welcomeWindow()}) {
            if (shown && shown->isVisible())
                return;
        }
        QPointer<AppDelegate> self(this);
        if (m_installFromSettings) {
            notify(Notice{tr("whisper-server was not installed"),
                          installer.errorText(),
                          {{tr("Open Settings"), [self] {
                                if (self)
                                    self->m_windows->openSettingsAt(SettingsSection::engine);
                            }}}});
            return;
        }
        notify(Notice{
            tr("whisper-server was not installed"), installer.errorText(), {{tr("Open Welcome"), [self] {
                                                                                 if (self)
                                                                                     self->m_windows->openWelcome();
                                                                             }}}});
    });
}

void AppDelegate::onModelInstalled(const WhisperModel& model)
{
    if (QFileInfo::exists(m_store->config().modelPath))
        return;
    Config config = m_store->config();
    config.modelPath = WhisperModel::pathFor(model.fileName);
    m_store->setConfig(config);
}

void AppDelegate::openUpdate()
{
    if (const auto& available = m_updateChecker->available()) {
        if (m_env.openUrl)
            m_env.openUrl(available->url);
    }
}

void AppDelegate::checkForUpdatesNow()
{
    if (!m_store->config().checkForUpdates) {
        const QString site = ServiceSettings::website();
        const QString text = site.isEmpty()
            ? tr("Enable “Check for updates automatically” in Settings.")
            : tr("Enable “Check for updates automatically” in Settings, or download the "
                 "latest version from %1.")
                  .arg(site);
        alert(tr("Update checks are turned off"), text);
        return;
    }
    if (const auto& available = m_updateChecker->available()) {
        m_tray->showUpdate(available->version);
        if (m_env.openUrl)
            m_env.openUrl(available->url);
        return;
    }
    // The verdict is the check's own outcome, whenever it comes: a failure
    // is never reported as "up to date".
    auto connections = std::make_shared<QList<QMetaObject::Connection>>();
    const auto done = [connections] {
        for (const QMetaObject::Connection& connection : std::as_const(*connections))
            QObject::disconnect(connection);
    };
    UpdateChecker* checker = m_updateChecker.get();
    *connections << connect(
        checker, &UpdateChecker::availableChanged, this,
        done) << connect(checker, &UpdateChecker::upToDate, this, [this, done] {
        done();
        alert(tr("You're up to date"), tr("Sayvane %1 is the latest version.").arg(AppInfo::version()));
    }) << connect(checker, &UpdateChecker::checkFailed, this, [this, done](const QString& reason) {
        done();
        alert(tr("Couldn't check for updates"), reason);
    });
    m_updateChecker->checkIfDue(true, true);
}

}  // namespace sayvane
