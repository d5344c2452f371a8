#include "config/ConfigStore.h"

#include "config/ConfigFile.h"
#include "config/Log.h"
#include "core/Paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <cstdio>

namespace sayvane {

ConfigStore::ConfigStore(Access access, QObject* parent)
    : QObject(parent), m_withholdSaves(access == Access::readOnly)
{
    Config::migrateLegacyDataIfNeeded();

    const QString path = Config::configURL();
    const ConfigFile::Read read = ConfigFile::read(path);
    // No file yet (or a link to a file not made yet): the defaults, saved.
    if (read.outcome == ConfigFile::Read::Outcome::missing) {
        m_config = Config::defaults();
        save();
        return;
    }
    QString problem = read.problem;
    if (read.outcome == ConfigFile::Read::Outcome::read) {
        if (std::optional<Config> loaded = Config::fromJson(read.bytes, &problem)) {
            m_config = *loaded;
            return;
        }
    }
    m_config = Config::defaults();
    if (access == Access::readOnly)
        leaveInPlace(path, problem);
    else
        setAside(path, problem);
}

void ConfigStore::leaveInPlace(const QString& path, const QString& why)
{
    Log::log(QStringLiteral("app: config.json could not be read (") + why
             + QStringLiteral("); left in place for the next start"));
    m_loadProblem = tr("Your settings file could not be read; it is left as it is at %1, and the next start keeps "
                       "it aside and uses the defaults")
                        .arg(Paths::withTilde(path));
}

void ConfigStore::setAside(const QString& path, const QString& why)
{
    // The file may hold the user's API keys: it is kept whole under another
    // name, and the defaults are saved in its place from the next change on.
    const QString aside = path + QStringLiteral(".unreadable-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0) {
        Log::log(QStringLiteral("app: config.json could not be read (") + why + QStringLiteral("); kept it as ")
                 + aside);
        m_loadProblem = tr("Your settings file could not be read; it was kept as %1 and the defaults are in use")
                            .arg(Paths::withTilde(aside));
        return;
    }
    // Never overwrite a file that could neither be read nor moved.
    m_withholdSaves = true;
    Log::log(QStringLiteral("app: config.json could not be read (") + why
             + QStringLiteral(") nor moved aside; changes are not saved"));
    m_loadProblem = tr("Your settings file could not be read and the defaults are in use; changes are not "
                       "saved while it is there (%1)")
                        .arg(Paths::withTilde(path));
}

void ConfigStore::dismissLoadProblem()
{
    if (m_loadProblem.isEmpty())
        return;
    m_loadProblem.clear();
    emit loadProblemChanged();
}

bool ConfigStore::setConfig(const Config& config)
{
    // A value that would not read back would make the whole file unreadable
    // at the next start.
    if (!config.isValid())
        return false;
    // The argument may refer to m_config itself; keep a copy across the signal.
    const Config incoming = config;
    emit willChange(incoming);
    const bool differs = !(incoming == m_config);
    m_config = incoming;
    if (differs)
        save();
    emit changed();
    return true;
}

QMetaObject::Connection ConfigStore::subscribe(QObject* receiver,
                                               std::function<void(const Config&)> observer)
{
    observer(m_config);
    return connect(this, &ConfigStore::willChange, receiver,
                   [observer = std::move(observer)](const Config& value) { observer(value); });
}

void ConfigStore::save()
{
    if (!m_withholdSaves)
        m_config.save();
}

}  // namespace sayvane
