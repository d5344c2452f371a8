#include "config/Config.h"

#include "config/KeyBinding.h"

#include "config/ConfigFile.h"
#include "config/ConfigTable.h"
#include "config/Log.h"
#include "core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace sayvane {

// ---- enums ---------------------------------------------------------------

namespace {

struct HotkeyRow {
    HotkeyChoice value;
    const char* raw;
};
constexpr HotkeyRow kHotkeys[] = {
    {HotkeyChoice::rightAlt, "rightOption"},
    {HotkeyChoice::rightSuper, "rightCommand"},
    {HotkeyChoice::rightCtrl, "rightControl"},
    {HotkeyChoice::fn, "fnGlobe"},
};

}  // namespace

QString rawValue(HotkeyChoice value)
{
    for (const auto& row : kHotkeys)
        if (row.value == value)
            return QString::fromLatin1(row.raw);
    return {};
}

QString rawValue(ActivationMode value)
{
    return value == ActivationMode::hold ? QStringLiteral("hold") : QStringLiteral("toggle");
}

QString rawValue(TranscriptionProvider value)
{
    switch (value) {
    case TranscriptionProvider::local:
        return QStringLiteral("local");
    case TranscriptionProvider::openai:
        return QStringLiteral("openai");
    case TranscriptionProvider::groq:
        return QStringLiteral("groq");
    case TranscriptionProvider::custom:
        return QStringLiteral("custom");
    }
    return {};
}

QString title(HotkeyChoice value)
{
    switch (value) {
    case HotkeyChoice::rightAlt:
        return QCoreApplication::translate("Config", "Right Alt");
    case HotkeyChoice::rightSuper:
        return QCoreApplication::translate("Config", "Right Super");
    case HotkeyChoice::rightCtrl:
        return QCoreApplication::translate("Config", "Right Ctrl");
    case HotkeyChoice::fn:
        return QCoreApplication::translate("Config", "Fn (if your keyboard reports it)");
    }
    return {};
}

QString title(ActivationMode value)
{
    return value == ActivationMode::hold ? QCoreApplication::translate("Config", "Hold to talk")
                                         : QCoreApplication::translate("Config", "Press to start / stop");
}

QString title(TranscriptionProvider value)
{
    switch (value) {
    case TranscriptionProvider::local:
        return QCoreApplication::translate("Config", "On-device (private)");
    case TranscriptionProvider::openai:
        return QCoreApplication::translate("Config", "OpenAI");
    case TranscriptionProvider::groq:
        return QCoreApplication::translate("Config", "Groq");
    case TranscriptionProvider::custom:
        return QCoreApplication::translate("Config", "Custom (OpenAI-compatible)");
    }
    return {};
}

std::optional<HotkeyChoice> hotkeyChoiceFromRaw(const QString& raw)
{
    for (const auto& row : kHotkeys)
        if (raw == QLatin1String(row.raw))
            return row.value;
    return std::nullopt;
}

std::optional<ActivationMode> activationModeFromRaw(const QString& raw)
{
    for (ActivationMode mode : allActivationModes())
        if (raw == rawValue(mode))
            return mode;
    return std::nullopt;
}

std::optional<TranscriptionProvider> transcriptionProviderFromRaw(const QString& raw)
{
    for (TranscriptionProvider provider : allTranscriptionProviders())
        if (raw == rawValue(provider))
            return provider;
    return std::nullopt;
}

const QList<HotkeyChoice>& allHotkeyChoices()
{
    static const QList<HotkeyChoice> all{HotkeyChoice::rightAlt, HotkeyChoice::rightSuper, HotkeyChoice::rightCtrl,
                                         HotkeyChoice::fn};
    return all;
}

const QList<ActivationMode>& allActivationModes()
{
    static const QList<ActivationMode> all{ActivationMode::hold, ActivationMode::toggle};
    return all;
}

const QList<TranscriptionProvider>& allTranscriptionProviders()
{
    static const QList<TranscriptionProvider> all{TranscriptionProvider::local, TranscriptionProvider::openai,
                                                  TranscriptionProvider::groq, TranscriptionProvider::custom};
    return all;
}

// ---- places --------------------------------------------------------------

Config::Config() { ConfigTable::applyDefaults(*this); }

Config Config::defaults() { return Config(); }

QString Config::configURL() { return Paths::configFile(); }
QString Config::modelsDir() { return Paths::modelsDir(); }

// ---- JSON ----------------------------------------------------------------

std::optional<Config> Config::fromJson(const QByteArray& json, QList<ReplacedValue>* replaced)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    Config c;
    const QList<ReplacedValue> bad = ConfigTable::read(document.object(), c);
    if (replaced)
        *replaced = bad;
    return c;
}

bool Config::isValid() const { return ConfigTable::outOfRange(*this).isEmpty(); }

QByteArray Config::toJson() const { return QJsonDocument(ConfigTable::write(*this)).toJson(QJsonDocument::Indented); }

QList<KeyBinding> Config::bindings() const
{
    QList<KeyBinding> list = KeyBinding::parseList(keyBindings).value_or(QList<KeyBinding>());
    const KeyBinding first = KeyBinding::fromChoice(hotkey, activationMode);
    if (list.isEmpty())
        list.append(first);
    else if (list.first().choice())
        list.first() = first;
    // The second may have become the same keys as the first.
    if (list.size() > 1 && list[1].sameKeys(list[0]))
        list.removeAt(1);
    return list;
}

void Config::setBindings(const QList<KeyBinding>& list)
{
    if (list.isEmpty())
        return;
    const QList<KeyBinding> kept = list.mid(0, KeyBinding::kMaxBindings);
    keyBindings = KeyBinding::listText(kept);
    if (const std::optional<HotkeyChoice> choice = kept.first().choice()) {
        hotkey = *choice;
        activationMode = kept.first().mode;
    }
}

// ---- saving --------------------------------------------------------------

bool Config::save(QString* reason) const
{
    QDir().mkpath(Paths::configFolder());
    return ConfigFile::write(configURL(), toJson(), reason);
}

QString Config::effectiveRemoteModel() const
{
    if (!apiModelOverride.isEmpty())
        return apiModelOverride;
    switch (provider) {
    case TranscriptionProvider::local:
        return QString();
    case TranscriptionProvider::openai:
        return QStringLiteral("whisper-1");
    case TranscriptionProvider::groq:
        return QStringLiteral("whisper-large-v3-turbo");
    case TranscriptionProvider::custom:
        return QStringLiteral("whisper-1");
    }
    return QString();
}

// ---- migration -----------------------------------------------------------

namespace {

void systemLog(const QString& line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); }

// When the file at `path` (through links) was last written; a name that
// leads to nothing counts as older than anything.
struct timespec modified(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {0, 0};
    return info.st_mtim;
}

bool newer(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// `wanted`, or the first of `wanted`-2, -3, … that is free.
QString freeName(const QString& wanted)
{
    QString name = wanted;
    for (int i = 2; ConfigFile::entryExists(name); ++i)
        name = wanted + QLatin1Char('-') + QString::number(i);
    return name;
}

// The target of the symbolic link at `path`, as written in the link; empty
// when `path` is no link.
QString linkTarget(const QString& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer - 1);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, n)) : QString();
}

// Moves the settings file at `from` to `to`, where nothing is. A relative
// link is made again so that it leads to the same file from its new folder
// (an absolute one as it was); when no link can be made there, the file's
// contents are copied instead and `notes` says so. Returns whether the
// settings are now at `to`.
bool moveSettingsFile(const QString& from, const QString& to, QStringList& notes)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    const QByteArray fromName = QFile::encodeName(from);
    const QByteArray toName = QFile::encodeName(to);
    const QString target = linkTarget(from);
    if (!target.isEmpty()) {
        const QString resolved = QDir::isAbsolutePath(target)
            ? target
            : QDir::cleanPath(QFileInfo(from).absolutePath() + QLatin1Char('/') + target);
        const QString repointed =
            QDir::isAbsolutePath(target) ? target : QDir(QFileInfo(to).absolutePath()).relativeFilePath(resolved);
        if (::symlink(QFile::encodeName(repointed).constData(), toName.constData()) == 0) {
            ::unlink(fromName.constData());
            Log::log(QStringLiteral("app: moved the link config.json to ") + Paths::withTilde(to)
                     + QStringLiteral(", pointing to ") + repointed);
            return true;
        }
        const QString why = QString::fromLocal8Bit(strerror(errno));
        const ConfigFile::Read read = ConfigFile::read(from);
        if (read.outcome != ConfigFile::Read::Outcome::read || !ConfigFile::write(to, read.bytes))
            return false;
        ::unlink(fromName.constData());  // the link only: its target stays as it is
        Log::log(QStringLiteral("app: could not make a link at ") + Paths::withTilde(to) + QStringLiteral(" (") + why
                 + QStringLiteral("); copied the settings from ") + Paths::withTilde(resolved));
        notes << QCoreApplication::translate("Config",
                                             "Your settings file was a link to %1, which could not be made again "
                                             "in the new place; its settings were copied to %2, so changes no "
                                             "longer reach %1")
                     .arg(Paths::withTilde(resolved), Paths::withTilde(to));
        return true;
    }
    if (::rename(fromName.constData(), toName.constData()) == 0) {
        ::chmod(toName.constData(), 0600);
        Log::log(QStringLiteral("app: moved config.json to ") + Paths::withTilde(to));
        return true;
    }
    if (errno != EXDEV) {
        systemLog(QStringLiteral("Sayvane: could not move config.json to the config folder: ")
                  + QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // Another file system: copy the bytes, then remove the old file.
    const ConfigFile::Read old = ConfigFile::read(from);
    if (old.outcome != ConfigFile::Read::Outcome::read || !ConfigFile::write(to, old.bytes))
        return false;
    QFile::remove(from);
    Log::log(QStringLiteral("app: moved config.json to ") + Paths::withTilde(to));
    return true;
}

// Moves config.json from the data folder, where it used to live, to the
// config folder. When both places hold one, the newer is used and the other
// is kept beside it as config.json.old-location, so that the next start
// finds only one. Returns whether the settings moved.
bool moveConfigToConfigFolder(QStringList& notes)
{
    const QString from = Paths::legacyConfigFile();
    const QString to = Config::configURL();
    if (!ConfigFile::entryExists(from))
        return false;
    if (!ConfigFile::entryExists(to))
        return moveSettingsFile(from, to, notes);

    const QString aside = freeName(to + QStringLiteral(".old-location"));
    const bool oldIsNewer = newer(modified(from), modified(to));
    if (oldIsNewer) {
        if (::rename(QFile::encodeName(to).constData(), QFile::encodeName(aside).constData()) != 0)
            return false;
        if (!moveSettingsFile(from, to, notes)) {
            ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(to).constData());
            return false;
        }
    } else if (!moveSettingsFile(from, aside, notes)) {
        return false;
    }
    const QString used = oldIsNewer ? from : to;
    Log::log(QStringLiteral("app: found config.json in ") + Paths::withTilde(Paths::appFolder())
             + QStringLiteral(" and in ") + Paths::withTilde(Paths::configFolder())
             + QStringLiteral("; using the newer, from ") + Paths::withTilde(used)
             + QStringLiteral(", and keeping the other as ") + Paths::withTilde(aside));
    notes << QCoreApplication::translate("Config",
                                         "Two settings files were found; the newer one, from %1, is in use, "
                                         "and the other was kept as %2")
                 .arg(Paths::withTilde(used), Paths::withTilde(aside));
    return oldIsNewer;
}

// Paths that pointed into the legacy folder point into ours; every other
// value is left exactly as it is (for the store to read and judge).
void rewriteLegacyPaths(const QString& legacy, const QString& current)
{
    const ConfigFile::Read read = ConfigFile::read(Config::configURL());
    if (read.outcome != ConfigFile::Read::Outcome::read)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes);
    if (!document.isObject())
        return;
    QJsonObject o = document.object();
    const QString from = legacy + QLatin1Char('/');
    const QString to = current + QLatin1Char('/');
    bool changed = false;
    for (const QString& key : {QStringLiteral("modelPath"), QStringLiteral("whisperServerPath")}) {
        const QString path = o.value(key).toString();
        if (o.value(key).isString() && path.contains(from)) {
            o.insert(key, QString(path).replace(from, to));
            changed = true;
        }
    }
    if (!changed)
        return;
    QDir().mkpath(Paths::configFolder());
    ConfigFile::write(Config::configURL(), QJsonDocument(o).toJson(QJsonDocument::Indented));
}

}  // namespace

QStringList Config::migrateLegacyDataIfNeeded()
{
    QStringList notes;
    // The data folder of the application's earlier name becomes ours.
    const QString legacy = Paths::legacyAppFolder();
    const QString current = Paths::appFolder();
    bool movedLegacyFolder = false;
    if (ConfigFile::entryExists(legacy) && !ConfigFile::entryExists(current)) {
        QDir().mkpath(QFileInfo(current).absolutePath());
        if (::rename(QFile::encodeName(legacy).constData(), QFile::encodeName(current).constData()) == 0)
            movedLegacyFolder = true;
        else
            systemLog(QStringLiteral("Sayvane: legacy data migration failed: ")
                      + QString::fromLocal8Bit(strerror(errno)));
    }

    // Then the settings move to the config folder, keys and all.
    const bool movedConfig = moveConfigToConfigFolder(notes);

    if (movedLegacyFolder && movedConfig)
        rewriteLegacyPaths(legacy, current);
    return notes;
}

}  // namespace sayvane
