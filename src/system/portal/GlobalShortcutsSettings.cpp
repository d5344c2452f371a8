#include "system/portal/GlobalShortcutsSettings.h"

#include "config/Log.h"
#include "system/portal/GlobalShortcutsKeySource.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace sayvane::portal {

GlobalShortcutsSettings::Way GlobalShortcutsSettings::find(bool portalCanConfigure, const QString& desktop,
                                                           const QString& path)
{
    Way way;
    if (portalCanConfigure) {
        way.kind = Way::Kind::portal;
        return way;
    }
    if (!desktop.split(QLatin1Char(':')).contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        return way;
    // Only absolute folders: a relative entry would make the result depend
    // on the working folder.
    QStringList folders;
    for (const QString& folder : path.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder))
            folders << folder;
    if (folders.isEmpty())
        return way;
    for (const char* name : {"systemsettings", "kcmshell6", "kcmshell5"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name), folders);
        if (!program.isEmpty()) {
            way.kind = Way::Kind::program;
            way.program = program;
            way.arguments = {QStringLiteral("kcm_keys")};
            return way;
        }
    }
    return way;
}

GlobalShortcutsSettings::Way GlobalShortcutsSettings::find()
{
    return find(GlobalShortcutsKeySource::canConfigure(), qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                qEnvironmentVariable("PATH"));
}

bool GlobalShortcutsSettings::open(const Way& way)
{
    switch (way.kind) {
    case Way::Kind::portal:
        return GlobalShortcutsKeySource::configure();
    case Way::Kind::program: {
        QProcess process;
        process.setProgram(way.program);
        process.setArguments(way.arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        if (process.startDetached())
            return true;
        Log::log(QStringLiteral("hotkey: could not start %1 — %2").arg(way.program, process.errorString()));
        return false;
    }
    case Way::Kind::none:
        break;
    }
    return false;
}

}  // namespace sayvane::portal
