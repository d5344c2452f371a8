#pragma once

#include "app/RecordingStore.h"
#include "app/TranscriberProblem.h"
#include "config/Config.h"
#include "config/KeyBinding.h"
#include "ui/SettingsSection.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace sayvane {

class Clipboard;
class ConfigStore;
class DictationHistory;
class EngineControl;
class RecorderControl;
class RecordingIndicator;

// The tray item and its menu: the update entry (hidden until an update is
// known), the engine or provider status line, the key hint, the microphone
// (a submenu to choose the input device), "Recent Dictations", the failed
// recordings (shown while there are any) and the commands ("Check for
// Updates…" only in a build that has an update address). While the
// transcriber cannot work the status line names the problem and opens
// Settings where it is mended. The item's icon turns red while a recording
// runs. Main thread only.
class TrayMenu final : public QObject {
    Q_OBJECT

public:
    static constexpr int kHistoryTitleLength = 50;

    // The commands of the menu, run by the shell.
    struct Commands {
        std::function<void()> openUpdate;
        std::function<void()> openSettings;
        std::function<void()> restartEngine;
        std::function<void()> checkForUpdates;
        std::function<void()> openAbout;
        std::function<void()> quit;
        // Settings at a given section (the status line's problem).
        std::function<void(SettingsSection)> openSettingsAt;
        // Puts back the clipboard kept from a paste target that had not read.
        std::function<void()> restoreEarlierClipboard;
        // The History window.
        std::function<void()> openHistory;
        // The Welcome window, offered while the local engine lacks its
        // program or its model.
        std::function<void()> openWelcome;
    };
    struct Parts {
        ConfigStore& store;
        // The local engine, made on its first use.
        std::function<EngineControl&()> engine;
        RecorderControl& recorder;
        DictationHistory& history;
        Clipboard& clipboard;
        RecordingIndicator& indicator;
    };

    TrayMenu(Parts parts, Commands commands, QObject* parent = nullptr);
    ~TrayMenu() override;

    // The recordings whose text has not been delivered, and what the menu
    // does with them.
    struct Recordings {
        std::function<QList<RecordingStore::Entry>()> failed;  // newest first
        std::function<void(const QString& id)> retry;
        std::function<void()> openFolder;
        std::function<QDateTime()> now;
        std::function<void()> deleteFailed;  // removes every failed one
    };
    static constexpr int kRecordingsListed = 5;
    // Offers `recordings` from the next opening of the menu on.
    void setRecordings(Recordings recordings);
    // An entry's title: its time of day ("14:03", with the date when it is
    // not from the day of `now`), "—" and its length ("12.4 s").
    static QString recordingTitle(const RecordingStore::Entry& entry, const QDateTime& now);
    void rebuildRecordingsMenu();

    // Makes the tray item, its icon and its menu, and shows the item. The
    // item ("trayIcon"), the menu ("trayMenu") and its entries ("trayStatus",
    // "trayHint", "trayMicrophones", "trayHistory", …) carry object names.
    void setup();

    // The icon of a running recording, or the normal one.
    void setIcon(bool recording);

    // "Hold Right Alt to dictate" / "Press … to start/stop dictating".
    static QString hintText(HotkeyChoice hotkey, ActivationMode mode);
    // The same for the first of the dictation bindings ("Hold Ctrl+Space …").
    static QString hintText(const KeyBinding& binding);
    // A history entry's title: at most 50 characters, then "…".
    static QString historyTitle(const QString& text);
    // Status line for `config` (and the engine's state for local): the
    // problem's own words while the transcriber has one.
    QString statusText(const Config& config, const std::optional<TranscriberProblem>& problem);

    void setHint(const KeyBinding& binding);
    // Shows "Restore earlier clipboard" while the user's earlier clipboard
    // is kept back from a paste target.
    void offerEarlierClipboard(bool offered);
    // Shows the status line of `config` (a value being assigned to the store).
    void showStatus(const Config& config);
    // Shows the status line of the store's configuration.
    void refreshStatus();
    // Reveals the update entry, titled for `version`.
    void showUpdate(const QString& version);

    // What opening the menu does: the microphone line and the history.
    void aboutToShow();
    // The input device choices: "System default (…)" and each source, the
    // chosen one checked.
    void rebuildMicrophoneMenu();
    void rebuildHistoryMenu();
    void copyHistoryItem(QAction* sender);
    void clearHistory();

private:
    void addRecordingsEntries();

    Parts m_parts;
    Commands m_commands;
    QSystemTrayIcon* m_statusItem = nullptr;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_statusMenuItem = nullptr;
    QAction* m_hintMenuItem = nullptr;
    QAction* m_micMenuItem = nullptr;
    QAction* m_updateMenuItem = nullptr;
    QAction* m_updateSeparator = nullptr;
    QMenu* m_historyMenu = nullptr;
    QMenu* m_micMenu = nullptr;
    QAction* m_checkForUpdates = nullptr;
    // The section the status line opens, while it names a problem.
    std::optional<SettingsSection> m_problemSection;
    QAction* m_welcomeMenuItem = nullptr;
    Recordings m_recordings;
    QAction* m_retryLastMenuItem = nullptr;
    QMenu* m_recordingsMenu = nullptr;
    QAction* m_restoreClipboardItem = nullptr;
};

}  // namespace sayvane
