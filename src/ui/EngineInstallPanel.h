#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace sayvane {

class EngineInstaller;

// What an engine installation shows under its "Install whisper-server"
// button, in the Welcome window and in Settings → Engine alike, for the one
// installer both windows share: the progress while the script runs, and
// "Show Log" with every line it wrote. Why a build failed is said by the
// window around it. Object names: "installProgress" (with "progress" and
// "installStep"), "showInstallLog", "installLog".
class EngineInstallPanel final : public QWidget {
    Q_OBJECT

public:
    explicit EngineInstallPanel(EngineInstaller& installer, QWidget* parent = nullptr);

    // Starts a build from this window; nothing while one runs (from either).
    void start();
    // Shows the installer as it is now. The log is offered once the script
    // wrote something, while no engine is `found` or after a failure.
    void showState(bool found);
    // Whether anything of it is shown: the progress, or the log's button.
    bool hasContent() const;

signals:
    // start() started a build.
    void buildStarted();
    // A build start() started has installed whisper-server.
    void installed();
    // The log was shown or hidden.
    void logToggled(bool shown);

private:
    EngineInstaller& m_installer;
    // The running build was started here.
    bool m_startedHere = false;
    QWidget* m_progress = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_step = nullptr;
    QPushButton* m_showLog = nullptr;
    QPlainTextEdit* m_log = nullptr;
    // Lines of the installer's log copied into m_log.
    qsizetype m_logLines = 0;
};

}  // namespace sayvane
