#include "app/TrayMenu.h"

#include "app/DictationHistory.h"
#include "audio/RecorderControl.h"
#include "config/ConfigStore.h"
#include "core/AppInfo.h"
#include "models/UpdateChecker.h"
#include "system/Clipboard.h"
#include "system/TextInjector.h"
#include "transcription/EngineControl.h"
#include "ui/AppIcons.h"
#include "ui/RecordingIndicator.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTextBoundaryFinder>

namespace sayvane {

TrayMenu::TrayMenu(Parts parts, Commands commands, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)), m_commands(std::move(commands))
{}

TrayMenu::~TrayMenu()
{
    // The tray item goes before the menu it shows.
    delete m_statusItem;
    m_statusItem = nullptr;
}

void TrayMenu::setup()
{
    // The item, the menu and its entries are named (objectName), so they can
    // be found from outside.
    m_statusItem = new QSystemTrayIcon(this);
    m_statusItem->setObjectName(QStringLiteral("trayIcon"));
    setIcon(false);

    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    const auto run = [](const std::function<void()>& command) {
        return [command] {
            if (command)
                command();
        };
    };

    m_updateMenuItem = m_menu->addAction(tr("Update available"));
    m_updateMenuItem->setIcon(QIcon::fromTheme(QStringLiteral("software-update-available"),
                                               qApp ? qApp->style()->standardIcon(QStyle::SP_ArrowDown) : QIcon()));
    m_updateMenuItem->setObjectName(QStringLiteral("trayUpdate"));
    m_updateMenuItem->setIconText(tr("Update"));
    m_updateMenuItem->setVisible(false);
    connect(m_updateMenuItem, &QAction::triggered, this, run(m_commands.openUpdate));
    m_updateSeparator = m_menu->addSeparator();
    m_updateSeparator->setObjectName(QStringLiteral("trayUpdateSeparator"));
    m_updateSeparator->setVisible(false);

    m_statusMenuItem = m_menu->addAction(tr("Starting engine…"));
    m_statusMenuItem->setObjectName(QStringLiteral("trayStatus"));
    m_statusMenuItem->setEnabled(false);
    connect(m_statusMenuItem, &QAction::triggered, this, [this] {
        if (m_problemSection && m_commands.openSettingsAt)
            m_commands.openSettingsAt(*m_problemSection);
    });
    m_welcomeMenuItem = m_menu->addAction(tr("Open Welcome\u2026"));
    m_welcomeMenuItem->setObjectName(QStringLiteral("trayWelcome"));
    m_welcomeMenuItem->setVisible(false);
    connect(m_welcomeMenuItem, &QAction::triggered, this, run(m_commands.openWelcome));
    m_menu->addSeparator();

    const Config& config = m_parts.store.config();
    m_hintMenuItem = m_menu->addAction(hintText(config.bindings().first()));
    m_hintMenuItem->setObjectName(QStringLiteral("trayHint"));
    m_hintMenuItem->setEnabled(false);
    m_micMenu = m_menu->addMenu(tr("Mic: —"));
    m_micMenu->setObjectName(QStringLiteral("trayMicrophones"));
    m_micMenuItem = m_micMenu->menuAction();
    m_menu->addSeparator();

    m_historyMenu = m_menu->addMenu(tr("Recent Dictations"));
    m_historyMenu->setObjectName(QStringLiteral("trayHistory"));
    QAction* history = m_menu->addAction(tr("History…"));
    history->setObjectName(QStringLiteral("trayHistoryWindow"));
    connect(history, &QAction::triggered, this, run(m_commands.openHistory));
    m_restoreClipboardItem = m_menu->addAction(tr("Restore earlier clipboard"));
    m_restoreClipboardItem->setObjectName(QStringLiteral("restoreEarlierClipboard"));
    m_restoreClipboardItem->setVisible(false);
    connect(m_restoreClipboardItem, &QAction::triggered, this, run(m_commands.restoreEarlierClipboard));
    addRecordingsEntries();
    m_menu->addSeparator();

    QAction* settings = m_menu->addAction(tr("Settings…"));
    settings->setObjectName(QStringLiteral("traySettings"));
    settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    connect(settings, &QAction::triggered, this, run(m_commands.openSettings));
    QAction* restart = m_menu->addAction(tr("Restart Engine"));
    connect(restart, &QAction::triggered, this, run(m_commands.restartEngine));
    // A build without an update address is updated by its package manager.
    if (!UpdateChecker::manifestURL().isEmpty()) {
        m_checkForUpdates = m_menu->addAction(tr("Check for Updates…"));
        m_checkForUpdates->setObjectName(QStringLiteral("trayCheckForUpdates"));
        connect(m_checkForUpdates, &QAction::triggered, this, run(m_commands.checkForUpdates));
    }
    QAction* about = m_menu->addAction(tr("About Sayvane"));
    about->setObjectName(QStringLiteral("trayAbout"));
    connect(about, &QAction::triggered, this, run(m_commands.openAbout));
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(tr("Quit Sayvane"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(quit, &QAction::triggered, this, run(m_commands.quit));

    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] { aboutToShow(); });
    m_statusItem->setContextMenu(m_menu.get());
    // A left click opens the same menu.
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && m_menu && !m_menu->isVisible())
            m_menu->popup(QCursor::pos());
    });
    m_statusItem->show();
}

void TrayMenu::setIcon(bool recording)
{
    if (m_statusItem) {
        m_statusItem->setIcon(AppIcons::tray(recording));
        m_statusItem->setToolTip(AppInfo::name());
    }
}

QString TrayMenu::hintText(HotkeyChoice hotkey, ActivationMode mode)
{
    return hintText(KeyBinding::fromChoice(hotkey, mode));
}

QString TrayMenu::hintText(const KeyBinding& binding)
{
    const std::optional<HotkeyChoice> choice = binding.choice();
    const QString key = choice ? title(*choice) : binding.title();
    const ActivationMode mode = binding.mode;
    if (mode == ActivationMode::hold)
        return tr("Hold %1 to dictate").arg(key);
    return tr("Press %1 to start/stop dictating").arg(key);
}

QString TrayMenu::statusText(const Config& config, const std::optional<TranscriberProblem>& problem)
{
    if (problem)
        return problem->menuText();
    if (config.provider == TranscriptionProvider::local) {
        const QString file = QFileInfo(config.modelPath).fileName();
        switch (m_parts.engine().state()) {
        case EngineControl::State::starting:
            return tr("Loading model (%1)…").arg(file);
        case EngineControl::State::ready:
            return tr("Ready — %1").arg(file);
        case EngineControl::State::idle:
            return tr("Idle — wakes on dictation");
        case EngineControl::State::stopped:
        case EngineControl::State::failed:
            // Without a problem to name, the engine is being started again
            // after a crash.
            return tr("Starting the engine again (%1)…").arg(file);
        }
    }
    return tr("Ready — %1 (%2)").arg(title(config.provider), config.effectiveRemoteModel());
}

void TrayMenu::setHint(const KeyBinding& binding)
{
    if (m_hintMenuItem)
        m_hintMenuItem->setText(hintText(binding));
}

void TrayMenu::showStatus(const Config& config)
{
    if (!m_statusMenuItem)
        return;
    const auto problem = TranscriberProblem::of(config, m_parts.engine());
    m_statusMenuItem->setText(statusText(config, problem));
    // A problem is a command: it opens the Settings section that mends it.
    m_problemSection = problem ? std::optional(problem->section) : std::nullopt;
    m_statusMenuItem->setEnabled(problem.has_value());
    if (m_welcomeMenuItem) {
        using Kind = TranscriberProblem::Kind;
        m_welcomeMenuItem->setVisible(m_commands.openWelcome && problem
                                      && (problem->kind == Kind::serverMissing || problem->kind == Kind::modelMissing));
    }
}

void TrayMenu::refreshStatus() { showStatus(m_parts.store.config()); }

void TrayMenu::showUpdate(const QString& version)
{
    if (!m_updateMenuItem)
        return;
    m_updateMenuItem->setText(tr("Update to %1 →").arg(version));
    m_updateMenuItem->setVisible(true);
    if (m_updateSeparator)
        m_updateSeparator->setVisible(true);
}

void TrayMenu::offerEarlierClipboard(bool offered)
{
    if (m_restoreClipboardItem)
        m_restoreClipboardItem->setVisible(offered);
}

void TrayMenu::aboutToShow()
{
    rebuildMicrophoneMenu();
    rebuildHistoryMenu();
    rebuildRecordingsMenu();
}

void TrayMenu::rebuildMicrophoneMenu()
{
    if (!m_micMenu)
        return;
    const QString chosen = m_parts.store.config().inputSource;
    const auto defaultName = m_parts.recorder.defaultInputDeviceName();
    const QList<AudioSource> sources = m_parts.recorder.sources();
    QString inUse = defaultName ? *defaultName : tr("no input device");
    for (const AudioSource& source : sources) {
        if (source.id == chosen)
            inUse = source.name;
    }
    m_micMenuItem->setText(tr("Mic: %1").arg(inUse));

    m_micMenu->clear();
    qDeleteAll(m_micMenu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    auto* group = new QActionGroup(m_micMenu);
    const auto add = [this, group, &chosen](const QString& text, const QString& id) {
        QAction* item = m_micMenu->addAction(text);
        item->setCheckable(true);
        item->setChecked(id == chosen);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, id] {
            Config config = m_parts.store.config();
            config.inputSource = id;
            m_parts.store.setConfig(config);
        });
    };
    add(tr("System default (%1)").arg(defaultName ? *defaultName : tr("none found")), QString());
    for (const AudioSource& source : sources)
        add(source.name, source.id);
}

QString TrayMenu::historyTitle(const QString& text)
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

void TrayMenu::rebuildHistoryMenu()
{
    if (!m_historyMenu)
        return;
    m_historyMenu->clear();
    const auto addHistoryWindowItem = [this] {
        QAction* open = m_historyMenu->addAction(tr("History…"));
        open->setObjectName(QStringLiteral("trayRecentHistoryWindow"));
        connect(open, &QAction::triggered, this, [this] {
            if (m_commands.openHistory)
                m_commands.openHistory();
        });
    };
    if (m_parts.history.isEmpty()) {
        m_historyMenu->addAction(tr("No dictations yet"))->setEnabled(false);
        m_historyMenu->addSeparator();
        addHistoryWindowItem();
        return;
    }
    // Without a clipboard an entry cannot be copied: its tooltip shows the
    // whole text instead (rich, so that a long one wraps).
    const bool canCopy = m_parts.clipboard.backendInfo().isAvailable();
    const QStringList& texts = m_parts.history.texts();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString& text = texts[i];
        const QString note = m_parts.history.noteAt(i);
        QAction* item = m_historyMenu->addAction(note.isEmpty() ? historyTitle(text)
                                                                : historyTitle(text) + QStringLiteral(" — ") + note);
        item->setData(text);
        item->setToolTip(canCopy ? tr("Click to copy the full text")
                                 : QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()));
        connect(item, &QAction::triggered, this, [this, item] { copyHistoryItem(item); });
    }
    m_historyMenu->setToolTipsVisible(true);
    m_historyMenu->addSeparator();
    QAction* clear = m_historyMenu->addAction(tr("Clear History"));
    connect(clear, &QAction::triggered, this, [this] { clearHistory(); });
    addHistoryWindowItem();
}

void TrayMenu::copyHistoryItem(QAction* sender)
{
    if (!sender || sender->data().typeId() != QMetaType::QString)
        return;
    if (!m_parts.clipboard.backendInfo().isAvailable()) {
        m_parts.indicator.showTransient(tr("No clipboard ✗"));
        return;
    }
    m_parts.clipboard.setText(TextInjector::pasteable(sender->data().toString()));
    m_parts.indicator.showTransient(tr("Copied ✓"));
}

void TrayMenu::clearHistory() { m_parts.history.clear(); }

// ---------------------------------------------------------------------------
// Failed recordings

void TrayMenu::setRecordings(Recordings recordings)
{
    m_recordings = std::move(recordings);
    rebuildRecordingsMenu();
}

void TrayMenu::addRecordingsEntries()
{
    m_retryLastMenuItem = m_menu->addAction(tr("Retry last recording"));
    m_retryLastMenuItem->setObjectName(QStringLiteral("trayRetryLast"));
    m_retryLastMenuItem->setVisible(false);
    connect(m_retryLastMenuItem, &QAction::triggered, this, [this] {
        const QString id = m_retryLastMenuItem->data().toString();
        if (!id.isEmpty() && m_recordings.retry)
            m_recordings.retry(id);
    });
    m_recordingsMenu = m_menu->addMenu(tr("Failed Recordings"));
    m_recordingsMenu->setObjectName(QStringLiteral("trayRecordings"));
    m_recordingsMenu->menuAction()->setVisible(false);
    m_recordingsMenu->setToolTipsVisible(true);
}

QString TrayMenu::recordingTitle(const RecordingStore::Entry& entry, const QDateTime& now)
{
    const QString time = entry.recordedAt.time().toString(QStringLiteral("HH:mm"));
    const QString when = entry.recordedAt.date() == now.date()
        ? time
        : QLocale().toString(entry.recordedAt.date(), QLocale::ShortFormat) + QLatin1Char(' ') + time;
    return tr("%1 — %2 s").arg(when, QString::number(entry.seconds, 'f', 1));
}

void TrayMenu::rebuildRecordingsMenu()
{
    if (!m_recordingsMenu || !m_retryLastMenuItem)
        return;
    const QList<RecordingStore::Entry> failed =
        m_recordings.failed ? m_recordings.failed() : QList<RecordingStore::Entry>{};
    m_recordingsMenu->clear();
    m_retryLastMenuItem->setVisible(!failed.isEmpty());
    m_recordingsMenu->menuAction()->setVisible(!failed.isEmpty());
    if (failed.isEmpty())
        return;
    m_retryLastMenuItem->setData(failed.first().id);
    const QDateTime now = m_recordings.now ? m_recordings.now() : QDateTime::currentDateTime();
    for (qsizetype i = 0; i < failed.size() && i < kRecordingsListed; ++i) {
        const QString id = failed[i].id;
        QAction* item = m_recordingsMenu->addAction(recordingTitle(failed[i], now));
        item->setData(id);
        item->setToolTip(tr("Click to transcribe it again"));
        connect(item, &QAction::triggered, this, [this, id] {
            if (m_recordings.retry)
                m_recordings.retry(id);
        });
    }
    m_recordingsMenu->addSeparator();
    // What they take on disk, since none goes by itself.
    qint64 bytes = 0;
    for (const RecordingStore::Entry& entry : failed)
        bytes += entry.bytes;
    const QString size = QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
    QAction* space =
        m_recordingsMenu->addAction(failed.size() == 1 ? tr("1 recording, %1 on disk").arg(size)
                                                       : tr("%1 recordings, %2 on disk").arg(failed.size()).arg(size));
    space->setEnabled(false);
    QAction* open = m_recordingsMenu->addAction(tr("Open Recordings Folder"));
    connect(open, &QAction::triggered, this, [this] {
        if (m_recordings.openFolder)
            m_recordings.openFolder();
    });
    QAction* remove = m_recordingsMenu->addAction(tr("Delete"));
    remove->setToolTip(tr("Delete every failed recording; they cannot be transcribed again"));
    connect(remove, &QAction::triggered, this, [this] {
        if (m_recordings.deleteFailed)
            m_recordings.deleteFailed();
    });
}

}  // namespace sayvane
