#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

namespace sayvane {

// Builds and installs whisper-server for this user by running our
// install-whisper-server.sh (installed as <data>/install-whisper-server.sh)
// as a child process, and follows what it prints: "step N/5 (P%): …" and
// "done (100%): …" lines on standard output, "error: …" on standard error.
// Every line is kept for a log. The script never asks for anything here: it
// gets no terminal and is told not to install system packages, so a missing
// build tool ends in its message saying what to install.
class EngineInstaller final : public QObject {
    Q_OBJECT

public:
    enum class Phase { idle, running, succeeded, failed };

    explicit EngineInstaller(QObject* parent = nullptr);
    // Ends a running installation.
    ~EngineInstaller() override;

    // Where this build's copy of the script is: <data>/install-whisper-server.sh
    // (the build tree and an installed prefix alike); empty when it is missing.
    static QString defaultScript();
    // The script to run (defaultScript() unless changed).
    void setScript(const QString& path) { m_script = path; }
    const QString& script() const { return m_script; }

    // Starts the script; does nothing while one runs. Without a script the
    // installation fails at once.
    void start();

    Phase phase() const { return m_phase; }
    // The last step's percentage (100 once done) and its words.
    int percent() const { return m_percent; }
    const QString& stepText() const { return m_stepText; }
    // Why it failed, in the script's words (several lines may follow one
    // "error:"), or a sentence of our own when it said nothing.
    const QString& errorText() const { return m_errorText; }
    // The installed program, as the "done" line names it.
    const QString& installedPath() const { return m_installedPath; }
    // Every line the script wrote, in order.
    const QStringList& log() const { return m_log; }

signals:
    // After every change of the phase, percentage, step, error or log.
    void changed();
    // Once per start, when the script has ended.
    void finished(bool succeeded);

private:
    void readOutput();
    void readErrors();
    void handleLine(const QString& line, bool fromStandardError);
    void handleExit(int exitCode, bool crashed);
    void fail(const QString& reason);

    QString m_script;
    QProcess* m_process = nullptr;
    Phase m_phase = Phase::idle;
    int m_percent = 0;
    QString m_stepText;
    QString m_errorText;
    QString m_installedPath;
    QStringList m_log;
    QByteArray m_outPending;
    QByteArray m_errPending;
    bool m_sawDone = false;
    bool m_inError = false;
};

}  // namespace sayvane
