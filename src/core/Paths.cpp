#include "core/Paths.h"

#include "core/AppInfo.h"

#include <QCoreApplication>
#include <QDir>

#include <pwd.h>
#include <unistd.h>

namespace sayvane::Paths {

namespace {

QString xdgDir(const char* variable, const char* fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules say relative values are invalid and must be ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(home() + QLatin1Char('/') + QLatin1String(fallbackBelowHome));
}

}  // namespace

QString home()
{
    const QString value = qEnvironmentVariable("HOME");
    if (!value.isEmpty())
        return QDir::cleanPath(value);
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return QDir::cleanPath(QString::fromLocal8Bit(entry->pw_dir));
    return QDir::rootPath();
}

QString dataHome() { return xdgDir("XDG_DATA_HOME", ".local/share"); }
QString stateHome() { return xdgDir("XDG_STATE_HOME", ".local/state"); }
QString configHome() { return xdgDir("XDG_CONFIG_HOME", ".config"); }

QString appFolder() { return dataHome() + QStringLiteral("/Sayvane"); }
QString legacyAppFolder() { return dataHome() + QStringLiteral("/Murmura"); }
QString configFolder() { return configHome() + QStringLiteral("/Sayvane"); }
QString configFile() { return configFolder() + QStringLiteral("/config.json"); }
QString legacyConfigFile() { return appFolder() + QStringLiteral("/config.json"); }
QString modelsDir() { return appFolder() + QStringLiteral("/models"); }
QString logDir() { return stateHome() + QStringLiteral("/Sayvane"); }
QString defaultsFile() { return logDir() + QStringLiteral("/defaults.ini"); }
QString recordingsDir() { return logDir() + QStringLiteral("/recordings"); }

QString userServerFile() { return home() + QStringLiteral("/.local/lib/sayvane/whisper-server"); }

QString autostartFile()
{
    return configHome() + QStringLiteral("/autostart/") + AppInfo::applicationId() + QStringLiteral(".desktop");
}

QString programDataDir()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/sayvane"));
}

QString withTilde(const QString& path)
{
    const QString h = home();
    if (h == QDir::rootPath())
        return path;
    if (path == h)
        return QStringLiteral("~");
    if (path.startsWith(h + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(h.size());
    return path;
}

}  // namespace sayvane::Paths
