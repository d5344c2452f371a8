#include "ui/EngineInstaller.h"

#include "core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <unistd.h>

namespace sayvane {

EngineInstaller::EngineInstaller(QObject* parent) : QObject(parent), m_script(defaultScript()) {}

EngineInstaller::~EngineInstaller()
{
    if (m_process) {
        m_process->disconnect(this);
        // The script and the build tools it runs, all of them.
        if (const qint64 pid = m_process->processId(); pid > 0)
            ::kill(-static_cast<pid_t>(pid), SIGTERM);
        if (!m_process->waitForFinished(2000))
            m_process->kill();
    }
}

QString EngineInstaller::defaultScript()
{
    const QString script = QDir(Paths::programDataDir()).filePath(QStringLiteral("install-whisper-server.sh"));
    return QFileInfo(script).isFile() ? script : QString();
}

void EngineInstaller::start()
{
    if (m_phase == Phase::running)
        return;
    m_phase = Phase::running;
    m_percent = 0;
    m_stepText.clear();
    m_errorText.clear();
    m_installedPath.clear();
    m_log.clear();
    m_outPending.clear();
    m_errPending.clear();
    m_sawDone = false;
    m_inError = false;
    if (m_script.isEmpty() || !QFileInfo(m_script).isFile()) {
        fail(tr("The installer is missing from this copy of Sayvane (install-whisper-server.sh)."));
        return;
    }
    QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    if (bash.isEmpty())
        bash = QStringLiteral("/bin/bash");

    m_process = new QProcess(this);
    m_process->setProgram(bash);
    m_process->setArguments({m_script, QStringLiteral("--no-install-packages")});
    m_process->setStandardInputFile(QProcess::nullDevice());
    // A process group of its own, so that ending it ends the build too.
    m_process->setChildProcessModifier([] { ::setsid(); });
    connect(m_process, &QProcess::readyReadStandardOutput, this, &EngineInstaller::readOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &EngineInstaller::readErrors);
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        handleExit(exitCode, status != QProcess::NormalExit);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(tr("Could not run the installer: %1").arg(m_process->errorString()));
    });
    emit changed();
    m_process->start();
}

namespace {

// Takes the complete lines out of `pending` (adding `more` first).
QStringList takeLines(QByteArray& pending, const QByteArray& more, bool all)
{
    pending += more;
    QStringList lines;
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
        lines << QString::fromUtf8(pending.left(end));
        pending.remove(0, end + 1);
    }
    if (all && !pending.isEmpty()) {
        lines << QString::fromUtf8(pending);
        pending.clear();
    }
    return lines;
}

}  // namespace

void EngineInstaller::readOutput()
{
    for (const QString& line : takeLines(m_outPending, m_process->readAllStandardOutput(), false))
        handleLine(line, false);
}

void EngineInstaller::readErrors()
{
    for (const QString& line : takeLines(m_errPending, m_process->readAllStandardError(), false))
        handleLine(line, true);
}

void EngineInstaller::handleLine(const QString& line, bool fromStandardError)
{
    static const QRegularExpression step(QStringLiteral("^step \\d+/\\d+ \\((\\d+)%\\): (.*)$"));
    static const QRegularExpression done(QStringLiteral("^done \\((\\d+)%\\): (.*)$"));
    static const QString installedAs = QStringLiteral(" installed as ");
    m_log << line;
    if (fromStandardError) {
        // "error: …" starts a message; the lines after it (a command to run)
        // belong to it.
        if (line.startsWith(QLatin1String("error: "))) {
            if (!m_errorText.isEmpty())
                m_errorText += QLatin1Char('\n');
            m_errorText += line.mid(7);
            m_inError = true;
        } else if (m_inError) {
            m_errorText += QLatin1Char('\n') + line;
        }
    } else if (const auto match = step.match(line); match.hasMatch()) {
        m_percent = match.captured(1).toInt();
        m_stepText = match.captured(2);
    } else if (const auto finished = done.match(line); finished.hasMatch()) {
        m_percent = 100;
        m_stepText = finished.captured(2);
        m_sawDone = true;
        const qsizetype at = m_stepText.lastIndexOf(installedAs);
        if (at >= 0)
            m_installedPath = m_stepText.mid(at + installedAs.size());
    }
    emit changed();
}

void EngineInstaller::handleExit(int exitCode, bool crashed)
{
    for (const QString& line : takeLines(m_outPending, m_process->readAllStandardOutput(), true))
        handleLine(line, false);
    for (const QString& line : takeLines(m_errPending, m_process->readAllStandardError(), true))
        handleLine(line, true);
    m_process->deleteLater();
    m_process = nullptr;
    if (!crashed && exitCode == 0 && m_sawDone) {
        m_phase = Phase::succeeded;
        emit changed();
        emit finished(true);
        return;
    }
    if (m_errorText.isEmpty())
        m_errorText = crashed ? tr("The installer stopped unexpectedly.")
                              : tr("The installer ended with exit code %1.").arg(exitCode);
    fail(m_errorText);
}

void EngineInstaller::fail(const QString& reason)
{
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    m_errorText = reason;
    m_phase = Phase::failed;
    emit changed();
    emit finished(false);
}

}  // namespace sayvane
