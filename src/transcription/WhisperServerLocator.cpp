#include "transcription/WhisperServerLocator.h"

#include "core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace sayvane {

namespace {

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QString applicationDir()
{
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationDirPath();
}

}  // namespace

QStringList WhisperServerLocator::serverPathCandidates(const QString& configured)
{
    QStringList candidates;
    if (!configured.isEmpty())
        candidates << configured;
    const QString appDir = applicationDir();
    if (!appDir.isEmpty())
        candidates << QDir::cleanPath(appDir + QStringLiteral("/../libexec/sayvane/whisper-server"));
    candidates << Paths::userServerFile();
    candidates << QStringLiteral("/usr/local/bin/whisper-server") << QStringLiteral("/usr/bin/whisper-server");
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("whisper-server"));
    if (!onPath.isEmpty())
        candidates << onPath;
    return candidates;
}

std::optional<QString> WhisperServerLocator::resolveServerPath(const QString& configured)
{
    for (const QString& candidate : serverPathCandidates(configured)) {
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> WhisperServerLocator::bundledVADModelPath()
{
    static const QString kFile = QStringLiteral("ggml-silero-v5.1.2.bin");
    QStringList candidates;
    const QString appDir = applicationDir();
    if (!appDir.isEmpty())
        candidates << QDir::cleanPath(appDir + QStringLiteral("/../share/sayvane/") + kFile);
    candidates << QDir::currentPath() + QStringLiteral("/vendor/") + kFile;
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return std::nullopt;
}

}  // namespace sayvane
