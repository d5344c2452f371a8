#pragma once

#include "config/Config.h"
#include "core/Clock.h"
#include "models/WhisperModel.h"
#include "system/Permissions.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QVBoxLayout;

namespace sayvane {

class ConfigStore;
class FormSection;
class ModelDownloader;
class WhisperEngine;
class WindowServices;

// The content of the Settings window: one scrolling form of six sections
// (Permissions, Dictation, Transcription, Model, Engine, General; Model and
// Engine only while the local engine is chosen). Every control edits the
// configuration held by the store and writes it back on each change; the
// form follows the store, the engine's state, the downloader's progress and
// errors, and re-reads the two permission states every 2 seconds.
//
// The controls carry object names, which is how tests find them:
//   permissions: "microphoneRow", "accessibilityRow" (each with "icon",
//     "detail" and its buttons "enableMicrophone", "openMicrophoneSettings",
//     "fixMicrophone" / "enableAccessibility", "openAccessibilitySettings",
//     "fixAccessibility"), "inputDevice", "permissionsFooter";
//   dictation: "hotkeyPicker", "fnGlobeTip", "activation:hold",
//     "activation:toggle", "activationHint", "languagePicker",
//     "customVocabulary", "removeFillerWords", "englishOnlyWarning",
//     "minHoldRow" / "minHoldSlider" / "minHoldValue",
//     "maxDictationRow" / "maxDictationSlider" / "maxDictationValue";
//   transcription: "servicePicker", "apiKeyRow" / "apiKey",
//     "apiModelRow" / "apiModel", "baseURLRow" / "baseURL",
//     "transcriptionFooter";
//   "modelSection": one "model:<file name>" row per catalog entry (with
//     "error", "progress", "percent", "download", "inUse", "use"), one
//     "custom:<file name>" row per custom model ("inUse", "use"),
//     "openModelsFolder", "browseModels";
//   "engineSection": "engineDot", "engineStatus", "idleUnloadPicker",
//     "serverPort", "whisperServerPath", "restartEngine";
//   general: "playSoundCues", "launchAtLogin", "checkForUpdates",
//     "updatesFooter".
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kContentWidth = 480;
    static constexpr int kMinimumHeight = 580;

    // `services` stands for the desktop (permissions, their buttons, the
    // input device, opening folders and pages).
    SettingsView(ConfigStore& store, WhisperEngine& engine, ModelDownloader& downloader,
                 Clock& clock = Clock::system(), WindowServices* services = nullptr,
                 QWidget* parent = nullptr);
    ~SettingsView() override;

    QSize sizeHint() const override;

    // Redraws the form from the current values.
    void refresh();
    // Reads the microphone status, accessibility trust and input device name
    // again (what the 2-second ticker does), then redraws those rows.
    void refreshPermissions();

    // The custom models listed now (refreshed each time the form is shown).
    const QStringList& extraModels() const { return m_extraModels; }
    // The state of the "Launch at login" switch.
    bool launchAtLogin() const { return m_launchAtLogin; }

    // "%.2fs" of the shortest hold: 0.3 gives "0.30s".
    static QString minHoldText(double seconds);
    // Whole minutes, "m ", the remaining whole seconds and "s": 90 gives
    // "1m 30s", 300 gives "5m 0s".
    static QString maxDictationText(double seconds);
    // The fraction as a whole percentage, truncated: 0.999 gives "99%".
    static QString percentText(double fraction);
    static QString apiKeyPlaceholder(TranscriptionProvider provider);
    static QString apiModelPlaceholder(TranscriptionProvider provider);
    static QString baseURLPlaceholder();
    static QString transcriptionFooter(TranscriptionProvider provider);
    static QString updatesFooter();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct PermissionRow;
    struct ModelRow;

    void build();
    QWidget* permissionsSection();
    QWidget* dictationSection();
    QWidget* providerSection();
    QWidget* modelSection();
    QWidget* engineSection();
    QWidget* generalSection();

    QWidget* permissionRow(PermissionRow& row, const QString& objectName, const QString& name);
    QWidget* modelRow(const WhisperModel& model);
    QWidget* inUseLabel(QWidget* parent);
    void rebuildCustomModelRows();

    void refreshPermissionRows();
    void refreshDictation(const Config& config);
    void refreshProvider(const Config& config);
    void refreshModels(const Config& config);
    void refreshEngine();
    void refreshGeneral(const Config& config);

    // Writes a copy of the configuration with one change into the store.
    template <typename Change>
    void write(Change change);
    void setLaunchAtLogin(bool enabled);

    ConfigStore& m_store;
    WhisperEngine& m_engine;
    ModelDownloader& m_downloader;
    WindowServices& m_services;

    bool m_launchAtLogin = false;
    QStringList m_extraModels;
    Permissions::MicrophoneStatus m_micStatus;
    bool m_axTrusted = false;
    // Asking the sound server takes a round trip, so the name is read with
    // the permission states (on show and every 2 s), not on every keystroke.
    std::optional<QString> m_inputDeviceName;
    std::unique_ptr<Timer> m_permissionTicker;

    QScrollArea* m_scroll = nullptr;

    // Permissions
    std::unique_ptr<PermissionRow> m_microphoneRow;
    std::unique_ptr<PermissionRow> m_accessibilityRow;
    QPushButton* m_enableMicrophone = nullptr;
    QPushButton* m_openMicrophoneSettings = nullptr;
    QPushButton* m_fixMicrophone = nullptr;
    QLabel* m_inputDevice = nullptr;
    FormSection* m_permissionsSection = nullptr;

    // Dictation
    QComboBox* m_hotkey = nullptr;
    QWidget* m_fnGlobeTip = nullptr;
    QButtonGroup* m_activation = nullptr;
    QLabel* m_activationHint = nullptr;
    QComboBox* m_language = nullptr;
    QPlainTextEdit* m_vocabulary = nullptr;
    QCheckBox* m_removeFillers = nullptr;
    QWidget* m_englishWarningRow = nullptr;
    QLabel* m_englishWarning = nullptr;
    QWidget* m_minHoldRow = nullptr;
    QSlider* m_minHold = nullptr;
    QLabel* m_minHoldValue = nullptr;
    QWidget* m_maxDictationRow = nullptr;
    QSlider* m_maxDictation = nullptr;
    QLabel* m_maxDictationValue = nullptr;

    // Transcription
    QComboBox* m_provider = nullptr;
    QWidget* m_apiKeyRow = nullptr;
    QLineEdit* m_apiKey = nullptr;
    QWidget* m_apiModelRow = nullptr;
    QLineEdit* m_apiModel = nullptr;
    QWidget* m_baseURLRow = nullptr;
    QLineEdit* m_baseURL = nullptr;
    FormSection* m_providerSection = nullptr;

    // Model
    QWidget* m_modelSection = nullptr;
    QList<ModelRow*> m_modelRows;
    QWidget* m_customRows = nullptr;
    QVBoxLayout* m_customLayout = nullptr;

    // Engine
    QWidget* m_engineSection = nullptr;
    QLabel* m_engineDot = nullptr;
    QLabel* m_engineStatus = nullptr;
    QComboBox* m_idleUnload = nullptr;
    QLineEdit* m_serverPort = nullptr;
    QLineEdit* m_serverPath = nullptr;

    // General
    QCheckBox* m_soundCues = nullptr;
    QCheckBox* m_launchAtLoginSwitch = nullptr;
    QCheckBox* m_checkForUpdates = nullptr;
};

}  // namespace sayvane
