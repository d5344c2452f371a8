#include "config/ConfigStore.h"

#include "config/ConfigFile.h"
#include "config/Log.h"
#include "core/Paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <cstdio>

namespace sayvane {

ConfigStore::ConfigStore(Access access, QObject* parent) : QObject(parent), m_withholdSaves(access == Access::readOnly)
{
    const QStringList moved = Config::migrateLegacyDataIfNeeded();
    for (const QString& note : moved)
        tell(note);

    const QString path = Config::configURL();
    // The file holds API keys: nobody else may read it, whatever it holds.
    if (access == Access::readWrite) {
        if (const std::optional<unsigned> earlier = ConfigFile::tightenToOwnerOnly(path))
            Log::log(QStringLiteral("app: config.json had permissions %1; made them 0600")
                         .arg(*earlier, 4, 8, QLatin1Char('0')));
    }
    const ConfigFile::Read read = ConfigFile::read(path);
    // No file yet (or a link to a file not made yet): the defaults, saved.
    if (read.outcome == ConfigFile::Read::Outcome::missing) {
        m_config = Config::defaults();
        save();
        return;
    }
    QString problem = read.problem;
    if (read.outcome == ConfigFile::Read::Outcome::read) {
        if (std::optional<Config> loaded = Config::fromJson(read.bytes, &m_replaced)) {
            m_config = *loaded;
            if (m_replaced.isEmpty())
                return;
            QStringList sentences;
            for (const ReplacedValue& value : std::as_const(m_replaced)) {
                Log::log(QStringLiteral("app: config.json: ") + value.sentence());
                sentences << value.sentence();
            }
            tell(tr("Some of your settings could not be used; each of these was replaced, and your other settings "
                    "are kept:\n%1")
                     .arg(sentences.join(QLatin1Char('\n'))));
            // Saved at once, so that the next start has nothing to replace.
            save();
            return;
        }
        problem = QStringLiteral("not a JSON object");
    }
    m_config = Config::defaults();
    m_unreadable = true;
    if (access == Access::readOnly)
        leaveInPlace(path, problem);
    else
        setAside(path, problem);
}

void ConfigStore::tell(const QString& sentence)
{
    m_loadProblem = m_loadProblem.isEmpty() ? sentence : m_loadProblem + QLatin1Char('\n') + sentence;
}

QString ConfigStore::loadProblemTitle() const
{
    if (m_unreadable)
        return tr("Sayvane could not read its settings");
    if (!m_replaced.isEmpty())
        return tr("Sayvane could not use some of its settings");
    return tr("Sayvane moved its settings");
}

void ConfigStore::leaveInPlace(const QString& path, const QString& why)
{
    Log::log(QStringLiteral("app: config.json could not be read (") + why
             + QStringLiteral("); left in place for the next start"));
    tell(tr("Your settings file could not be read; it is left as it is at %1, and the next start keeps "
            "it aside and uses the defaults")
             .arg(Paths::withTilde(path)));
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
        tell(tr("Your settings file could not be read; it was kept as %1 and the defaults are in use")
                 .arg(Paths::withTilde(aside)));
        return;
    }
    // Never overwrite a file that could neither be read nor moved.
    m_withholdSaves = true;
    Log::log(QStringLiteral("app: config.json could not be read (") + why
             + QStringLiteral(") nor moved aside; changes are not saved"));
    tell(tr("Your settings file could not be read and the defaults are in use; changes are not saved while it is "
            "there (%1)")
             .arg(Paths::withTilde(path)));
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
    // After a failed save every assignment tries again.
    if (differs || !m_saveProblem.isEmpty())
        save();
    emit changed();
    return true;
}

QMetaObject::Connection ConfigStore::subscribe(QObject* receiver, std::function<void(const Config&)> observer)
{
    observer(m_config);
    return connect(this, &ConfigStore::willChange, receiver,
                   [observer = std::move(observer)](const Config& value) { observer(value); });
}

void ConfigStore::dismissSaveProblem()
{
    if (m_saveProblem.isEmpty())
        return;
    m_saveProblem.clear();
    emit saveProblemChanged();
}

void ConfigStore::save()
{
    if (m_withholdSaves)
        return;
    QString reason;
    if (m_config.save(&reason)) {
        if (!m_saveProblem.isEmpty())
            Log::log(QStringLiteral("app: config.json saved again"));
        dismissSaveProblem();
        return;
    }
    Log::log(QStringLiteral("app: config.json could not be saved (") + reason + QStringLiteral(")"));
    const QString problem = tr("Your change was not saved: %1").arg(reason);
    if (problem == m_saveProblem)
        return;
    m_saveProblem = problem;
    emit saveProblemChanged();
}

}  // namespace sayvane
