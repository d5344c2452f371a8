#pragma once

#include "core/Clock.h"
#include "system/Permissions.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace sayvane {

class ConfigStore;
class ModelDownloader;
class WindowServices;

// The content of the first-run window: the three things dictation needs
// (microphone access, keyboard access for the dictation key, a speech model
// on disk), each shown as done or with the button that fixes it, and one
// closing button. It reads the configuration and never changes it. The two
// permission states are read at construction and again every 1.5 seconds;
// the model step follows the store and the downloader.
//
// Object names for tests: "step1", "step2", "step3" (each with "icon",
// "title" and its action: "allowMicrophone" / "fixMicrophone",
// "enableAccessibility", "download" / "downloadProgress" with "progress" and
// "percent"), and "closeButton".
class WelcomeView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 440;

    // `onDone` runs when either closing button is pressed (as does done()).
    WelcomeView(ConfigStore& store, ModelDownloader& downloader, WindowServices& services,
                std::function<void()> onDone = {}, Clock& clock = Clock::system(), QWidget* parent = nullptr);
    ~WelcomeView() override;

    // True when the microphone is authorized, keyboard access is there and a
    // file exists at the configured modelPath.
    bool allDone() const;

    // Redraws from the current values.
    void refresh();
    // Reads both permission states again (what the 1.5-second ticker does),
    // then redraws.
    void refreshPermissions();

signals:
    void done();

private:
    struct StepRow;

    void build();
    QWidget* stepRow(StepRow& row, int number, const QString& title, QWidget* action);
    bool modelPresent() const;

    ConfigStore& m_store;
    ModelDownloader& m_downloader;
    std::function<void()> m_onDone;
    WindowServices& m_services;

    Permissions::MicrophoneStatus m_micStatus;
    bool m_axTrusted = false;
    std::unique_ptr<Timer> m_ticker;

    std::unique_ptr<StepRow> m_steps[3];
    QPushButton* m_allowMicrophone = nullptr;
    QPushButton* m_fixMicrophone = nullptr;
    QPushButton* m_download = nullptr;
    QWidget* m_downloadProgress = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_percent = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace sayvane
