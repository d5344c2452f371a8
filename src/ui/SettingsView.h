#pragma once

#include "core/Clock.h"
#include "ui/SettingsSection.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>

class QScrollArea;

namespace sayvane {

class ConfigStore;
class DictationPage;
class EngineControl;
class EngineInstaller;
class EnginePage;
class GeneralPage;
class ModelDownloader;
class ModelPage;
class PermissionsPage;
class SettingsPage;
class TranscriptionPage;
class WheelGuard;
class WindowServices;

// The content of the Settings window: one scrolling form of six sections
// (Permissions, Dictation, Transcription, Model, Engine, General; Model and
// Engine only while the local engine is chosen), each a SettingsPage of
// ui/settings/. Every control edits the
// configuration held by the store and writes it back on each change; the
// form follows the store, the engine's state, the downloader's progress and
// errors, the models folder, and re-reads keyboard access and the input
// devices every 2 seconds.
//
// The form is as wide as its widest row needs in the current font (at least
// 480); the mouse wheel scrolls it and changes no control that lacks the
// keyboard focus.
//
// The controls carry object names, which is how tests find them:
//   "loadProblemBanner" (with "loadProblem", "saveProblem" and
//     "dismissLoadProblem") while there is something to say about the
//     settings file: read at start, or a change not saved;
//   permissions: "keyboardAccessRow" (with "icon" and "detail"),
//     "inputSourcePicker", "permissionsFooter";
//   dictation: "hotkeyPicker", "fnGlobeTip", "fnUnavailable", "altGrNote", "activation:hold",
//     "activation:toggle", "activationHint", "languagePicker",
//     "customVocabulary", "removeFillerWords", "englishOnlyWarning",
//     "minHoldRow" / "minHoldSlider" / "minHoldValue",
//     "maxDictationRow" / "maxDictationSlider" / "maxDictationValue",
//     "addSpaceAfterDictation", "keepMicrophoneReady" (with
//     "keepMicrophoneReadyNote"), "keepListeningPicker";
//   "replacementsSection": "spokenPunctuation", "replacementList",
//     "replacementSpoken", "replacementWritten", "replacementLanguage",
//     "addReplacement", "saveReplacement", "removeReplacement",
//     "importReplacements", "exportReplacements", "replacementMessage";
//   "cleanupSection": "cleanupEnabled", "cleanupConfirmation" (an
//     InlineConfirmation), "cleanupPreset", "cleanupURL", "cleanupModel",
//     "cleanupKey", "cleanupPrompt", "cleanupSeconds", "cleanupFooter";
//   "profilesSection": "profileList", "profileName", "profileWindows",
//     "profileRecentWindows", "profileTerminals", "profileLanguage",
//     "profileVocabulary", "profileReplacements", "profileCleanup",
//     "profilePrompt", "profileTrailingSpace", "addProfile", "saveProfile",
//     "removeProfile", "profilesFooter";
//   transcription: "servicePicker", "cloudConfirmation" (an
//     InlineConfirmation), "apiKeyRow" / "apiKey", "apiModelRow" / "apiModel",
//     "baseURLRow" / "baseURL", "transcriptionFooter";
//   "modelSection": one "model:<file name>" row per catalog entry (with
//     "error", "progress", "percent", "download", "inUse", "use", "delete"),
//     one "custom:<file name>" row per custom model ("inUse", "use",
//     "delete"), "deleteConfirmation", "openModelsFolder", "browseModels";
//   "engineSection": "engineDot", "engineStatus", "idleUnloadPicker",
//     "serverPort", "whisperServerPath", "chooseServer", "restartEngine";
//   general: "playSoundCues", "launchAtLogin", "checkForUpdates",
//     "updatesFooter".
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    // The narrowest the form gets.
    static constexpr int kContentWidth = 480;
    // The height the form asks for at least; the window may be made
    // smaller, down to kSmallestHeight, and then scrolls.
    static constexpr int kMinimumHeight = 580;
    static constexpr int kSmallestHeight = 320;

    // `services` stands for the desktop (keyboard access, the input
    // device, opening folders and pages); `installer` is the engine's
    // installation, shared with the Welcome window.
    SettingsView(ConfigStore& store, EngineControl& engine, ModelDownloader& downloader, EngineInstaller& installer,
                 WindowServices& services, Clock& clock = Clock::system(), QWidget* parent = nullptr);
    ~SettingsView() override;

    QSize sizeHint() const override;
    // As wide as the widest row, kSmallestHeight high.
    QSize minimumSizeHint() const override;

    // Redraws the form from the current values.
    void refresh();
    // Scrolls the form so that `section` starts at the top (the
    // Transcription section stands in for Model and Engine while a remote
    // service is chosen).
    void showSection(SettingsSection section);
    // The page of `section` (may be hidden).
    QWidget* sectionPage(SettingsSection section) const;
    QScrollArea* scrollArea() const { return m_scroll; }
    // Reads keyboard access and the input device's name again (what the
    // 2-second ticker does), then redraws those rows.
    void refreshPermissions();

    // The custom models listed now (refreshed each time the form is shown).
    const QStringList& extraModels() const;
    // The state of the "Launch at login" switch.
    bool launchAtLogin() const;
    // The installation behind the Engine section's "Install whisper-server".
    EngineInstaller& engineInstaller();

signals:
    // The Engine section's "Install whisper-server" started a build.
    void engineInstallStarted();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* loadProblemBanner();

    ConfigStore& m_store;
    std::unique_ptr<Timer> m_permissionTicker;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    WheelGuard* m_wheelGuard = nullptr;

    PermissionsPage* m_permissions = nullptr;
    DictationPage* m_dictation = nullptr;
    TranscriptionPage* m_transcription = nullptr;
    ModelPage* m_model = nullptr;
    EnginePage* m_engine = nullptr;
    GeneralPage* m_general = nullptr;
    QList<SettingsPage*> m_pages;
};

}  // namespace sayvane
