#include "app/AppDelegate.h"

#include "app/SignalBridge.h"
#include "config/Log.h"
#include "core/AppInfo.h"
#include "core/PlatformTexts.h"
#include "core/ServiceSettings.h"
#include "core/UserDefaults.h"
#include "models/ModelDownloader.h"
#include "models/UpdateChecker.h"
#include "models/WhisperModel.h"
#include "transcription/TranscriptCleaner.h"
#include "ui/AppIcons.h"
#include "ui/RecordingIndicator.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <QWidget>

#include <csignal>

namespace sayvane {

namespace {

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString oneDecimal(double value)
{
    return QString::asprintf("%.1f", value);
}

}  // namespace

AppDelegate::AppDelegate(AppEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_clock(*m_env.clock)
{
    // 1. No tray item yet. 2. The store loads (and migrates) the settings.
    m_store = std::make_unique<ConfigStore>();
    // 3. The key listener; the engine waits for its first use.
    m_hotkey = std::make_unique<HotkeyMonitor>(m_clock, m_env.keySourceFactory);
    // 4. Recorder, downloader, pill.
    m_recorder = m_env.makeRecorder();
    m_downloader = std::make_unique<ModelDownloader>();
    m_indicator = std::make_unique<RecordingIndicator>(m_clock);
    // 5. The update checker (last check under "lastUpdateCheck", 20 hours).
    m_updateChecker = std::make_unique<UpdateChecker>(m_clock);
}

AppDelegate::~AppDelegate()
{
    // The tray item goes before the menu it shows.
    delete m_statusItem;
    m_statusItem = nullptr;
    // The windows are top-levels without a parent.
    delete m_settingsWindow.data();
    delete m_welcomeWindow.data();
    delete m_aboutWindow.data();
}

EngineControl& AppDelegate::engine()
{
    if (!m_engine) {
        m_engine = m_env.makeEngine(*m_store);
    }
    return *m_engine;
}

// ---------------------------------------------------------------------------
// Lifecycle

void AppDelegate::applicationDidFinishLaunching()
{
    // 1, 2. SIGTERM and SIGINT end the program the normal way.
    for (int sig : {SIGTERM, SIGINT}) {
        ::signal(sig, SIG_IGN);
        QPointer<AppDelegate> self(this);
        m_signalSources.push_back(std::make_unique<SignalBridge>(sig, [self] {
            if (self)
                AppDelegate::terminate();
        }));
    }
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate,
                Qt::UniqueConnection);
    }

    // 3. The tray item and its menu.
    setupStatusItem();
    // 4. The key, engine and status observers.
    observeConfigChanges();
    // 5. Engine state changes refresh the status line.
    {
        QPointer<AppDelegate> self(this);
        engine().setOnStateChange([self] {
            if (self)
                self->refreshStatus();
        });
    }
    // 6. The key to listen for.
    m_hotkey->key = m_store->config().hotkey;
    // 7. The pill's cancel button.
    {
        QPointer<AppDelegate> self(this);
        m_indicator->setOnCancel([self] {
            if (self)
                self->cancelDictation();
        });
    }
    // 8. A newly installed model may become the configured one.
    {
        QPointer<AppDelegate> self(this);
        m_downloader->onModelInstalled = [self](const WhisperModel& model) {
            if (self)
                self->onModelInstalled(model);
        };
    }
    // 9.
    startEngine();
    // 10.
    const QString version = AppInfo::version();
    Log::log(QStringLiteral("app: launched Sayvane ")
             + (version.isEmpty() ? QStringLiteral("dev") : version));
    // 11.
    if (m_env.completePendingPermissionFix)
        m_env.completePendingPermissionFix();
    // 12. Ask for the microphone once.
    if (m_recorder->permissionUndetermined())
        m_recorder->requestPermission([](bool) {});
    // 13. The end of a sleep.
    watchSleep();
    // 14. Changes of the default input device.
    {
        QPointer<AppDelegate> self(this);
        m_recorder->startDeviceChangeMonitoring([self] {
            if (self)
                self->handleInputDeviceChanged();
        });
    }
    // 15.
    ensureAccessibilityAndStartHotkey();
    // 16.
    runFirstLaunchFlowIfNeeded();
    // 17.
    {
        QPointer<AppDelegate> self(this);
        m_updateChecker->onUpdateFound = [self](const UpdateChecker::Available& available) {
            if (self)
                self->showUpdate(available.version);
        };
    }
    // 18. The automatic update check.
    m_clock.singleShot(kUpdateCheckDelay, this, [this] {
        m_updateChecker->checkIfDue(m_store->config().checkForUpdates, false);
    });
    // 19. The first-run window rule.
    m_clock.singleShot(kFirstRunDelay, this, [this] { runFirstRunWindowRule(); });
}

void AppDelegate::terminate()
{
    QCoreApplication::quit();
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    if (m_engine)
        m_engine->shutdown();
    m_hotkey->stop();
}

void AppDelegate::observeConfigChanges()
{
    // The key observer: the listener's key and the hint line.
    m_store->subscribe(this, [this](const Config& config) {
        const std::pair pair{config.hotkey, config.activationMode};
        if (m_lastKeyPair && *m_lastKeyPair == pair)
            return;
        m_lastKeyPair = pair;
        m_hotkey->key = pair.first;
        if (m_hintMenuItem)
            m_hintMenuItem->setText(hintText(pair.first, pair.second));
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
        if (m_statusMenuItem)
            m_statusMenuItem->setText(statusText(config));
    });
}

void AppDelegate::engineKeyPassed(const EngineKey& key)
{
    if (m_runningEngineKey && *m_runningEngineKey == key)
        return;
    ++m_engineRelaunches;
    engine().stop();
    startEngine();
}

void AppDelegate::startEngine()
{
    const Config& config = m_store->config();
    m_runningEngineKey = EngineKey::of(config);
    if (config.provider == TranscriptionProvider::local)
        engine().start();
    else
        engine().stop();
    refreshStatus();
}

void AppDelegate::restartEngine()
{
    engine().stop();
    startEngine();
}

// ---------------------------------------------------------------------------
// Dictation flow

void AppDelegate::startHotkey()
{
    QPointer<AppDelegate> self(this);
    m_hotkey->onPress = [self] {
        if (!self)
            return;
        if (self->m_store->config().activationMode == ActivationMode::toggle && self->m_isDictating)
            self->finishDictation();
        else
            self->beginDictation();
    };
    m_hotkey->onRelease = [self] {
        if (self)
            self->hotkeyReleased();
    };
    m_hotkey->onEscape = [self] {
        if (self && self->m_isDictating) {
            self->cancelDictation();
            self->m_indicator->showTransient(QStringLiteral("Cancelled"));
        }
    };
    m_hotkeyStarted = true;
    if (!m_hotkey->start())
        alert(QStringLiteral("Could not listen for the hotkey"), PlatformTexts::keyListenerFailed());
    refreshStatus();
}

void AppDelegate::hotkeyReleased()
{
    if (m_store->config().activationMode == ActivationMode::hold)
        finishDictation();
}

bool AppDelegate::transcriberIsReady()
{
    const Config& config = m_store->config();
    if (config.provider == TranscriptionProvider::local) {
        const auto state = engine().state();
        return state == EngineControl::State::starting || state == EngineControl::State::ready
               || state == EngineControl::State::idle;
    }
    const auto it = config.apiKeys.constFind(rawValue(config.provider));
    return it != config.apiKeys.constEnd() && !it.value().isEmpty();
}

void AppDelegate::beginDictation()
{
    if (m_isDictating)
        return;
    if (!transcriberIsReady()) {
        if (m_env.beep)
            m_env.beep();
        if (m_store->config().provider != TranscriptionProvider::local)
            openSettings();
        return;
    }
    const Config& config = m_store->config();
    if (config.provider == TranscriptionProvider::local
        && engine().state() == EngineControl::State::idle)
        engine().start();

    m_pressStartedMs = m_clock.monotonicMs();
    m_isDictating = true;

    if (const auto error = m_recorder->start()) {
        m_isDictating = false;
        Log::log(QStringLiteral("audio: recording failed to start — ") + error->localizedDescription());
        alert(QStringLiteral("Could not start recording"), error->localizedDescription());
        return;
    }

    QPointer<AppDelegate> self(this);
    m_indicator->show(RecordingIndicator::Mode::Listening, [self]() -> float {
        return self ? self->m_recorder->currentLevel() : 0.0f;
    });
    setIcon(true);
    m_hotkey->escapeEnabled = true;
    playCue(QStringLiteral("Pop"));

    if (m_store->config().activationMode == ActivationMode::toggle) {
        const double cap = m_store->config().maxDictationSeconds;
        m_maxDurationTimer = m_clock.createTimer();
        m_maxDurationTimer->setSingleShot(true);
        m_maxDurationTimer->setCallback([self, cap] {
            if (!self || !self->m_isDictating)
                return;
            Log::log(QStringLiteral("dictation: auto-stopped at %1s cap")
                         .arg(static_cast<qint64>(cap)));
            self->finishDictation();
        });
        m_maxDurationTimer->start(
            std::chrono::milliseconds(static_cast<qint64>(std::max(0.0, cap) * 1000.0)));
    }
}

void AppDelegate::finishDictation()
{
    if (!m_isDictating)
        return;
    endListening(QStringLiteral("Tink"));

    const double held =
        m_pressStartedMs ? (m_clock.monotonicMs() - *m_pressStartedMs) / 1000.0 : 0.0;
    const std::vector<float> samples = m_recorder->stop();
    const float peak = m_recorder->sessionPeak();
    setIcon(false);

    const Config& config = m_store->config();
    if (config.activationMode == ActivationMode::hold && held < config.minHoldSeconds) {
        m_indicator->hide();
        return;
    }
    if (samples.size() < static_cast<size_t>(kMinSamples)) {
        m_indicator->hide();
        return;
    }
    if (peak == 0.0f) {
        m_indicator->hide();
        alert(QStringLiteral("Sayvane can't hear anything"), PlatformTexts::silentMicrophone());
        return;
    }
    if (peak < kSilencePeak) {
        m_indicator->showTransient(QStringLiteral("Didn't hear anything"));
        return;
    }
    m_indicator->show(RecordingIndicator::Mode::Transcribing);
    transcribe(samples);
}

void AppDelegate::endListening(const QString& cue)
{
    m_isDictating = false;
    if (m_maxDurationTimer)
        m_maxDurationTimer->stop();
    m_hotkey->escapeEnabled = false;
    playCue(cue);
}

void AppDelegate::cancelDictation()
{
    if (!m_isDictating)
        return;
    endListening(QStringLiteral("Bottle"));
    (void)m_recorder->stop();
    setIcon(false);
    m_indicator->hide();
}

void AppDelegate::transcribe(const std::vector<float>& samples)
{
    const double audioSeconds = static_cast<double>(samples.size()) / kSampleRate;
    const qint64 startedMs = m_clock.monotonicMs();
    QPointer<AppDelegate> self(this);
    auto completion = [self, startedMs, audioSeconds](const EngineControl::Result& result) {
        if (self)
            self->completeTranscription(result, startedMs, audioSeconds);
    };
    const Config config = m_store->config();
    if (config.provider == TranscriptionProvider::local)
        engine().transcribe(samples, completion);
    else
        m_env.transcribeRemote(samples, config, completion);
}

void AppDelegate::completeTranscription(const EngineControl::Result& result, qint64 startedMs,
                                        double audioSeconds)
{
    const double elapsed = (m_clock.monotonicMs() - startedMs) / 1000.0;
    // While a newer recording runs, the pill belongs to it.
    const bool pillIsOurs = !m_isDictating;

    if (result.error) {
        Log::log(QStringLiteral("dictation: failed after ") + oneDecimal(elapsed) + QStringLiteral("s — ")
                 + result.error->localizedDescription());
        if (pillIsOurs)
            m_indicator->hide();
        alert(QStringLiteral("Transcription failed"), result.error->localizedDescription());
        return;
    }

    QString text = result.text;
    if (text.isEmpty()) {
        Log::log(QStringLiteral("dictation: ") + oneDecimal(audioSeconds) + QStringLiteral("s audio → empty in ")
                 + oneDecimal(elapsed) + QStringLiteral("s"));
        if (pillIsOurs)
            m_indicator->hide();
        return;
    }
    if (m_store->config().removeFillerWords) {
        text = TranscriptCleaner::removeFillerWords(text, m_store->config().language);
        if (text.isEmpty()) {
            if (pillIsOurs)
                m_indicator->hide();
            return;
        }
    }
    Log::log(QStringLiteral("dictation: ") + oneDecimal(audioSeconds) + QStringLiteral("s audio → ")
             + QString::number(graphemeCount(text)) + QStringLiteral(" chars in ") + oneDecimal(elapsed)
             + QStringLiteral("s"));

    const auto outcome = m_env.insertText(text);

    m_history.prepend(text);
    while (m_history.size() > kHistoryLimit)
        m_history.removeLast();

    if (pillIsOurs && !m_isDictating) {
        m_indicator->showTransient(outcome == AppEnvironment::InsertOutcome::pasted
                                       ? QStringLiteral("Inserted ✓")
                                       : QStringLiteral("No text field — copied to clipboard"));
    }
}

void AppDelegate::handleWake()
{
    Log::log(QStringLiteral("app: system woke from sleep"));
    if (m_isDictating) {
        cancelDictation();
        m_indicator->showTransient(PlatformTexts::cancelledSleep());
    }
}

void AppDelegate::handleInputDeviceChanged()
{
    const auto name = m_recorder->defaultInputDeviceName();
    Log::log(QStringLiteral("audio: default input device changed to ")
             + (name ? *name : QStringLiteral("none")));
    if (m_isDictating) {
        cancelDictation();
        m_indicator->showTransient(QStringLiteral("Cancelled — microphone changed"));
    }
}

void AppDelegate::watchSleep()
{
    if (!m_env.watchSystemSleep)
        return;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                this, SLOT(onPrepareForSleep(bool)));
}

void AppDelegate::onPrepareForSleep(bool start)
{
    if (!start)
        handleWake();
}

void AppDelegate::playCue(const QString& name)
{
    if (m_store->config().playSoundCues && m_env.playSound)
        m_env.playSound(name);
}

void AppDelegate::setIcon(bool recording)
{
    m_iconRecording = recording;
    if (m_statusItem) {
        m_statusItem->setIcon(AppIcons::tray(recording));
        m_statusItem->setToolTip(AppInfo::name());
    }
}

void AppDelegate::alert(const QString& message, const QString& informative)
{
    if (m_env.showAlert)
        m_env.showAlert(message, informative);
}

// ---------------------------------------------------------------------------
// Tray menu

void AppDelegate::setupStatusItem()
{
    m_statusItem = new QSystemTrayIcon(this);
    setIcon(false);

    m_menu = std::make_unique<QMenu>();
    QPointer<AppDelegate> self(this);

    m_updateMenuItem = m_menu->addAction(QStringLiteral("Update available"));
    m_updateMenuItem->setIcon(QIcon::fromTheme(QStringLiteral("software-update-available"),
                                               qApp ? qApp->style()->standardIcon(QStyle::SP_ArrowDown)
                                                    : QIcon()));
    m_updateMenuItem->setIconText(QStringLiteral("Update"));
    m_updateMenuItem->setVisible(false);
    connect(m_updateMenuItem, &QAction::triggered, this, [this] { openUpdate(); });
    m_updateSeparator = m_menu->addSeparator();
    m_updateSeparator->setVisible(false);

    m_statusMenuItem = m_menu->addAction(QStringLiteral("Starting engine…"));
    m_statusMenuItem->setEnabled(false);
    m_menu->addSeparator();

    const Config& config = m_store->config();
    m_hintMenuItem = m_menu->addAction(hintText(config.hotkey, config.activationMode));
    m_hintMenuItem->setEnabled(false);
    m_micMenuItem = m_menu->addAction(QStringLiteral("Mic: —"));
    m_micMenuItem->setEnabled(false);
    m_menu->addSeparator();

    m_historyMenu = m_menu->addMenu(QStringLiteral("Recent Dictations"));
    m_menu->addSeparator();

    QAction* settings = m_menu->addAction(QStringLiteral("Settings…"));
    settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    connect(settings, &QAction::triggered, this, [this] { openSettings(); });
    QAction* restart = m_menu->addAction(QStringLiteral("Restart Engine"));
    connect(restart, &QAction::triggered, this, [this] { restartEngine(); });
    QAction* check = m_menu->addAction(QStringLiteral("Check for Updates…"));
    connect(check, &QAction::triggered, this, [this] { checkForUpdatesNow(); });
    QAction* about = m_menu->addAction(QStringLiteral("About Sayvane"));
    connect(about, &QAction::triggered, this, [this] { openAbout(); });
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(QStringLiteral("Quit Sayvane"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(quit, &QAction::triggered, this, [] { AppDelegate::terminate(); });

    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] { menuWillOpen(); });
    m_statusItem->setContextMenu(m_menu.get());
    // A left click opens the same menu.
    connect(m_statusItem, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger && m_menu && !m_menu->isVisible())
                    m_menu->popup(QCursor::pos());
            });
    m_statusItem->show();
}

QString AppDelegate::hintText(HotkeyChoice hotkey, ActivationMode mode)
{
    const QString key = title(hotkey);
    if (mode == ActivationMode::hold)
        return QStringLiteral("Hold ") + key + QStringLiteral(" to dictate");
    return QStringLiteral("Press ") + key + QStringLiteral(" to start/stop dictating");
}

QString AppDelegate::statusText(const Config& config)
{
    if (config.provider == TranscriptionProvider::local) {
        const QString file = QFileInfo(config.modelPath).fileName();
        switch (engine().state()) {
        case EngineControl::State::stopped:
            return QStringLiteral("Engine stopped");
        case EngineControl::State::starting:
            return QStringLiteral("Loading model (") + file + QStringLiteral(")…");
        case EngineControl::State::ready:
            return QStringLiteral("Ready — ") + file;
        case EngineControl::State::idle:
            return QStringLiteral("Idle — wakes on dictation");
        case EngineControl::State::failed:
            return QStringLiteral("Engine problem — open Settings");
        }
    }
    const QString name = title(config.provider);
    if (config.apiKeys.value(rawValue(config.provider)).isEmpty())
        return name + QStringLiteral(": add API key in Settings");
    return QStringLiteral("Ready — ") + name + QStringLiteral(" (") + config.effectiveRemoteModel()
           + QStringLiteral(")");
}

void AppDelegate::refreshStatus()
{
    if (m_statusMenuItem)
        m_statusMenuItem->setText(statusText(m_store->config()));
}

void AppDelegate::menuWillOpen()
{
    if (m_micMenuItem) {
        const auto name = m_recorder->defaultInputDeviceName();
        m_micMenuItem->setText(QStringLiteral("Mic: ") + (name ? *name : QStringLiteral("no input device")));
    }
    rebuildHistoryMenu();
}

QString AppDelegate::historyTitle(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype cut = -1;
    qsizetype position;
    while ((position = finder.toNextBoundary()) > 0) {
        ++count;
        if (count == kHistoryTitleLength)
            cut = position;
        if (count > kHistoryTitleLength)
            return text.left(cut) + QStringLiteral("…");
    }
    return text;
}

void AppDelegate::rebuildHistoryMenu()
{
    if (!m_historyMenu)
        return;
    m_historyMenu->clear();
    if (m_history.isEmpty()) {
        m_historyMenu->addAction(QStringLiteral("No dictations yet"))->setEnabled(false);
        return;
    }
    for (const QString& text : std::as_const(m_history)) {
        QAction* item = m_historyMenu->addAction(historyTitle(text));
        item->setData(text);
        item->setToolTip(QStringLiteral("Click to copy the full text"));
        connect(item, &QAction::triggered, this, [this, item] { copyHistoryItem(item); });
    }
    m_historyMenu->setToolTipsVisible(true);
    m_historyMenu->addSeparator();
    QAction* clear = m_historyMenu->addAction(QStringLiteral("Clear History"));
    connect(clear, &QAction::triggered, this, [this] { clearHistory(); });
}

void AppDelegate::copyHistoryItem(QAction* sender)
{
    if (!sender || sender->data().typeId() != QMetaType::QString)
        return;
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(sender->data().toString());
    }
    m_indicator->showTransient(QStringLiteral("Copied ✓"));
}

void AppDelegate::clearHistory()
{
    m_history.clear();
}

// ---------------------------------------------------------------------------
// Windows and first launch

QWidget* AppDelegate::openWindow(QPointer<QWidget>& field, const QString& title,
                                 const std::function<QWidget*()>& makeView)
{
    if (!field) {
        auto* window = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                | Qt::WindowCloseButtonHint);
        window->setWindowTitle(title);
        window->setWindowIcon(AppIcons::application());
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        if (QWidget* view = makeView ? makeView() : nullptr)
            layout->addWidget(view);
        window->adjustSize();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
        }
        field = window;
    }
    field->show();
    field->raise();
    field->activateWindow();
    return field;
}

void AppDelegate::openSettings()
{
    openWindow(m_settingsWindow, QStringLiteral("Sayvane Settings"), [this]() -> QWidget* {
        return m_env.makeSettingsView ? m_env.makeSettingsView(*m_store, engine(), *m_downloader)
                                      : nullptr;
    });
}

void AppDelegate::openWelcome()
{
    openWindow(m_welcomeWindow, QStringLiteral("Welcome to Sayvane"), [this]() -> QWidget* {
        if (!m_env.makeWelcomeView)
            return nullptr;
        QPointer<AppDelegate> self(this);
        return m_env.makeWelcomeView(*m_store, *m_downloader, [self] {
            if (self && self->m_welcomeWindow)
                self->m_welcomeWindow->close();
        });
    });
}

void AppDelegate::openAbout()
{
    openWindow(m_aboutWindow, QStringLiteral("About Sayvane"),
               [this]() -> QWidget* { return m_env.makeAboutView ? m_env.makeAboutView() : nullptr; });
}

void AppDelegate::runFirstRunWindowRule()
{
    if (UserDefaults::boolValue(QString::fromLatin1(UserDefaults::kHasSeenWelcome))) {
        const bool trusted = m_env.accessibilityTrusted && m_env.accessibilityTrusted(false);
        if (m_recorder->permissionAuthorized() && trusted)
            return;
        openSettings();
        return;
    }
    UserDefaults::setValue(QString::fromLatin1(UserDefaults::kHasSeenWelcome), true);
    openWelcome();
}

void AppDelegate::runFirstLaunchFlowIfNeeded()
{
    const Config& config = m_store->config();
    if (config.provider != TranscriptionProvider::local)
        return;
    const QStringList entries = QDir(Config::modelsDir()).entryList(QDir::AllEntries | QDir::Hidden
                                                                    | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        if (name.endsWith(QStringLiteral(".bin")))
            return;
    }
    if (QFileInfo::exists(config.modelPath))
        return;
    m_downloader->download(WhisperModel::firstLaunchModel());
}

void AppDelegate::ensureAccessibilityAndStartHotkey()
{
    const bool trusted = m_env.accessibilityTrusted && m_env.accessibilityTrusted(m_axPollCount == 0);
    if (trusted) {
        startHotkey();
        return;
    }
    ++m_axPollCount;
    if (m_axPollCount == kAccessibilityAlertAt)
        alert(QStringLiteral("Accessibility permission needs a reset"),
              PlatformTexts::accessibilityStillMissing());
    m_clock.singleShot(kAccessibilityPoll, this, [this] { ensureAccessibilityAndStartHotkey(); });
}

void AppDelegate::onModelInstalled(const WhisperModel& model)
{
    if (QFileInfo::exists(m_store->config().modelPath))
        return;
    Config config = m_store->config();
    config.modelPath = WhisperModel::pathFor(model.fileName);
    m_store->setConfig(config);
}

void AppDelegate::showUpdate(const QString& version)
{
    if (!m_updateMenuItem)
        return;
    m_updateMenuItem->setText(QStringLiteral("Update to ") + version + QStringLiteral(" →"));
    m_updateMenuItem->setVisible(true);
    if (m_updateSeparator)
        m_updateSeparator->setVisible(true);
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
        QString text = QStringLiteral("Enable “Check for updates automatically” in Settings");
        text += site.isEmpty() ? QStringLiteral(".")
                               : QStringLiteral(", or download the latest version from ") + site
                                     + QStringLiteral(".");
        alert(QStringLiteral("Update checks are turned off"), text);
        return;
    }
    if (const auto& available = m_updateChecker->available()) {
        showUpdate(available->version);
        if (m_env.openUrl)
            m_env.openUrl(available->url);
        return;
    }
    QPointer<AppDelegate> self(this);
    m_updateChecker->onUpdateFound = [self](const UpdateChecker::Available& available) {
        if (self)
            self->showUpdate(available.version);
    };
    m_updateChecker->checkIfDue(true, true);
    m_clock.singleShot(kManualUpdateVerdict, this, [this] {
        if (!m_updateChecker->available())
            alert(QStringLiteral("You're up to date"),
                  QStringLiteral("Sayvane ") + AppInfo::version() + QStringLiteral(" is the latest version."));
    });
}

}  // namespace sayvane
