#include "support/ProgramRun.h"

#include <QProcess>

namespace sayvane::test {

std::string ProgramRun::describe() const
{
    return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(exitCode).arg(out, err).toStdString();
}

ProgramRun runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                      const QString& workingDir, int limitMs)
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    ProgramRun result;
    if (!process.waitForStarted(10000) || !process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished(5000);
        result.err = QStringLiteral("did not run to its end: ") + program;
        return result;
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

}  // namespace sayvane::test
