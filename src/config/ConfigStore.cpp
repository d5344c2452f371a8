#include "config/ConfigStore.h"

#include "config/Log.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace sayvane {

ConfigStore::ConfigStore(QObject* parent) : QObject(parent)
{
    Config::migrateLegacyDataIfNeeded();

    const QString path = Config::configURL();
    QFile file(path);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        m_config = Config::defaults();
        m_config.save();
        return;
    }
    std::optional<Config> loaded;
    if (file.open(QIODevice::ReadOnly))
        loaded = Config::fromJson(file.readAll());
    if (loaded) {
        m_config = *loaded;
    } else {
        m_config = Config::defaults();
        m_setAsideBeforeSave = true;
    }
}

void ConfigStore::setConfig(const Config& config)
{
    // The argument may refer to m_config itself; keep a copy across the signal.
    const Config incoming = config;
    emit willChange(incoming);
    const bool differs = !(incoming == m_config);
    m_config = incoming;
    if (differs)
        save();
    emit changed();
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
    if (m_setAsideBeforeSave) {
        const QString path = Config::configURL();
        const QString aside = path + QStringLiteral(".unreadable-")
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!QFileInfo::exists(path) || QFile::rename(path, aside)) {
            m_setAsideBeforeSave = false;
            if (QFileInfo::exists(aside))
                Log::log(QStringLiteral("app: config.json could not be read; kept it as ") + aside);
        } else {
            // Never overwrite a file we could not read and could not move.
            return;
        }
    }
    m_config.save();
}

}  // namespace sayvane
