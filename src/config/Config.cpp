#include "config/Config.h"

#include "config/ConfigFile.h"
#include "config/Log.h"
#include "core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include <fcntl.h>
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
    case TranscriptionProvider::local: return QStringLiteral("local");
    case TranscriptionProvider::openai: return QStringLiteral("openai");
    case TranscriptionProvider::groq: return QStringLiteral("groq");
    case TranscriptionProvider::custom: return QStringLiteral("custom");
    }
    return {};
}

QString title(HotkeyChoice value)
{
    switch (value) {
    case HotkeyChoice::rightAlt: return QCoreApplication::translate("Config", "Right Alt");
    case HotkeyChoice::rightSuper: return QCoreApplication::translate("Config", "Right Super");
    case HotkeyChoice::rightCtrl: return QCoreApplication::translate("Config", "Right Ctrl");
    case HotkeyChoice::fn: return QCoreApplication::translate("Config", "Fn (if your keyboard reports it)");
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
    case TranscriptionProvider::openai: return QCoreApplication::translate("Config", "OpenAI");
    case TranscriptionProvider::groq: return QCoreApplication::translate("Config", "Groq");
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
    static const QList<HotkeyChoice> all{HotkeyChoice::rightAlt, HotkeyChoice::rightSuper,
                                         HotkeyChoice::rightCtrl, HotkeyChoice::fn};
    return all;
}

const QList<ActivationMode>& allActivationModes()
{
    static const QList<ActivationMode> all{ActivationMode::hold, ActivationMode::toggle};
    return all;
}

const QList<TranscriptionProvider>& allTranscriptionProviders()
{
    static const QList<TranscriptionProvider> all{
        TranscriptionProvider::local, TranscriptionProvider::openai, TranscriptionProvider::groq,
        TranscriptionProvider::custom};
    return all;
}

// ---- places --------------------------------------------------------------

Config Config::defaults()
{
    Config config;
    config.modelPath = QDir::cleanPath(modelsDir() + QStringLiteral("/ggml-large-v3-turbo.bin"));
    return config;
}

QString Config::configURL() { return Paths::configFile(); }
QString Config::modelsDir() { return Paths::modelsDir(); }

// ---- JSON ----------------------------------------------------------------

namespace {

constexpr qint64 kMinPort = 1;
constexpr qint64 kMaxPort = 65535;
constexpr double kMaxSeconds = 24 * 3600.0;      // no hold or dictation lasts beyond a day
constexpr qint64 kMaxIdleMinutes = 365 * 24 * 60;  // a year

// Each reader leaves `out` alone for an absent or null value and returns
// false only for a value that is present but unusable.
bool readText(const QJsonObject& o, const char* key, QString& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool readBool(const QJsonObject& o, const char* key, bool& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isBool())
        return false;
    out = v.toBool();
    return true;
}

// Durations are finite, not negative and at most `max` seconds.
bool readDuration(const QJsonObject& o, const char* key, double& out, double max)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d < 0.0 || d > max)
        return false;
    out = d;
    return true;
}

bool readInteger(const QJsonObject& o, const char* key, qint64& out, qint64 min, qint64 max)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isDouble())
        return false;
    // Qt keeps integers that were written without a fraction exactly.
    constexpr qint64 kNotIntegral = std::numeric_limits<qint64>::min();
    const qint64 exact = v.toInteger(kNotIntegral);
    if (exact != kNotIntegral) {
        if (exact < min || exact > max)
            return false;
        out = exact;
        return true;
    }
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < static_cast<double>(min) || d > static_cast<double>(max))
        return false;
    out = static_cast<qint64>(d);
    return true;
}

template <typename Enum>
bool readEnum(const QJsonObject& o, const char* key, Enum& out,
              std::optional<Enum> (*fromRaw)(const QString&))
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString())
        return false;
    const std::optional<Enum> parsed = fromRaw(v.toString());
    if (!parsed)
        return false;
    out = *parsed;
    return true;
}

bool readTextMap(const QJsonObject& o, const char* key, QMap<QString, QString>& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isObject())
        return false;
    QMap<QString, QString> map;
    const QJsonObject members = v.toObject();
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (!it.value().isString())
            return false;
        map.insert(it.key(), it.value().toString());
    }
    out = map;
    return true;
}

}  // namespace

std::optional<Config> Config::fromJson(const QByteArray& json, QString* problem)
{
    auto fail = [problem](const QString& why) -> std::optional<Config> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("not a JSON object"));
    const QJsonObject o = document.object();

    Config c = defaults();
    // Each field with its check, in declaration order; the first that fails
    // names the field.
    const std::pair<const char*, std::function<bool()>> fields[] = {
        {"modelPath", [&] { return readText(o, "modelPath", c.modelPath); }},
        {"whisperServerPath", [&] { return readText(o, "whisperServerPath", c.whisperServerPath); }},
        {"serverPort", [&] { return readInteger(o, "serverPort", c.serverPort, kMinPort, kMaxPort); }},
        {"language", [&] { return readText(o, "language", c.language); }},
        {"minHoldSeconds", [&] { return readDuration(o, "minHoldSeconds", c.minHoldSeconds, kMaxSeconds); }},
        {"maxDictationSeconds",
         [&] { return readDuration(o, "maxDictationSeconds", c.maxDictationSeconds, kMaxSeconds); }},
        {"hotkey", [&] { return readEnum(o, "hotkey", c.hotkey, &hotkeyChoiceFromRaw); }},
        {"activationMode", [&] { return readEnum(o, "activationMode", c.activationMode, &activationModeFromRaw); }},
        {"provider", [&] { return readEnum(o, "provider", c.provider, &transcriptionProviderFromRaw); }},
        {"apiKeys", [&] { return readTextMap(o, "apiKeys", c.apiKeys); }},
        {"apiModelOverride", [&] { return readText(o, "apiModelOverride", c.apiModelOverride); }},
        {"customBaseURL", [&] { return readText(o, "customBaseURL", c.customBaseURL); }},
        {"customVocabulary", [&] { return readText(o, "customVocabulary", c.customVocabulary); }},
        {"removeFillerWords", [&] { return readBool(o, "removeFillerWords", c.removeFillerWords); }},
        {"idleUnloadMinutes",
         [&] { return readInteger(o, "idleUnloadMinutes", c.idleUnloadMinutes, 0, kMaxIdleMinutes); }},
        {"playSoundCues", [&] { return readBool(o, "playSoundCues", c.playSoundCues); }},
        {"checkForUpdates", [&] { return readBool(o, "checkForUpdates", c.checkForUpdates); }},
        {"inputSource", [&] { return readText(o, "inputSource", c.inputSource); }},
        {"addSpaceAfterDictation",
         [&] { return readBool(o, "addSpaceAfterDictation", c.addSpaceAfterDictation); }},
        {"keepMicrophoneReady", [&] { return readBool(o, "keepMicrophoneReady", c.keepMicrophoneReady); }},
        {"keepListeningSeconds",
         [&] { return readDuration(o, "keepListeningSeconds", c.keepListeningSeconds, kMaxSeconds); }},
        {"engineThreads", [&] { return readInteger(o, "engineThreads", c.engineThreads, 0, kMaxEngineThreads); }},
        {"fasterShortDictations", [&] { return readBool(o, "fasterShortDictations", c.fasterShortDictations); }},
    };
    for (const auto& [key, read] : fields) {
        if (!read())
            return fail(QStringLiteral("unusable ") + QLatin1String(key));
    }
    return c;
}

bool Config::isValid() const
{
    return fromJson(toJson()).has_value();
}

QByteArray Config::toJson() const
{
    QJsonObject keys;
    for (auto it = apiKeys.begin(); it != apiKeys.end(); ++it)
        keys.insert(it.key(), it.value());

    // QJsonObject keeps its members sorted by key, so the output is sorted.
    QJsonObject o;
    o.insert(QStringLiteral("modelPath"), modelPath);
    o.insert(QStringLiteral("whisperServerPath"), whisperServerPath);
    o.insert(QStringLiteral("serverPort"), serverPort);
    o.insert(QStringLiteral("language"), language);
    o.insert(QStringLiteral("minHoldSeconds"), minHoldSeconds);
    o.insert(QStringLiteral("maxDictationSeconds"), maxDictationSeconds);
    o.insert(QStringLiteral("hotkey"), rawValue(hotkey));
    o.insert(QStringLiteral("activationMode"), rawValue(activationMode));
    o.insert(QStringLiteral("provider"), rawValue(provider));
    o.insert(QStringLiteral("apiKeys"), keys);
    o.insert(QStringLiteral("apiModelOverride"), apiModelOverride);
    o.insert(QStringLiteral("customBaseURL"), customBaseURL);
    o.insert(QStringLiteral("customVocabulary"), customVocabulary);
    o.insert(QStringLiteral("removeFillerWords"), removeFillerWords);
    o.insert(QStringLiteral("idleUnloadMinutes"), idleUnloadMinutes);
    o.insert(QStringLiteral("playSoundCues"), playSoundCues);
    o.insert(QStringLiteral("checkForUpdates"), checkForUpdates);
    o.insert(QStringLiteral("inputSource"), inputSource);
    o.insert(QStringLiteral("addSpaceAfterDictation"), addSpaceAfterDictation);
    o.insert(QStringLiteral("keepMicrophoneReady"), keepMicrophoneReady);
    o.insert(QStringLiteral("keepListeningSeconds"), keepListeningSeconds);
    o.insert(QStringLiteral("engineThreads"), engineThreads);
    o.insert(QStringLiteral("fasterShortDictations"), fasterShortDictations);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// ---- saving --------------------------------------------------------------

void Config::save() const
{
    QDir().mkpath(Paths::configFolder());
    const QByteArray bytes = toJson();
    if (!bytes.isEmpty())
        ConfigFile::write(configURL(), bytes);
}

QString Config::effectiveRemoteModel() const
{
    if (!apiModelOverride.isEmpty())
        return apiModelOverride;
    switch (provider) {
    case TranscriptionProvider::local: return QString();
    case TranscriptionProvider::openai: return QStringLiteral("whisper-1");
    case TranscriptionProvider::groq: return QStringLiteral("whisper-large-v3-turbo");
    case TranscriptionProvider::custom: return QStringLiteral("whisper-1");
    }
    return QString();
}

// ---- migration -----------------------------------------------------------

namespace {

void systemLog(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

// Moves config.json from the data folder, where it used to live, to the
// config folder, unless something is there already. Returns whether it moved.
bool moveConfigToConfigFolder()
{
    const QString from = Paths::legacyConfigFile();
    const QString to = Config::configURL();
    if (!ConfigFile::entryExists(from) || ConfigFile::entryExists(to))
        return false;
    QDir().mkpath(Paths::configFolder());
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        // A link moves as it is; a file keeps (or gets) owner-only permissions.
        if (!QFileInfo(to).isSymLink())
            ::chmod(QFile::encodeName(to).constData(), 0600);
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

}  // namespace

void Config::migrateLegacyDataIfNeeded()
{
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
    const bool movedConfig = moveConfigToConfigFolder();

    // Paths into the legacy folder now point into ours.
    if (!movedLegacyFolder || !movedConfig)
        return;
    const ConfigFile::Read read = ConfigFile::read(configURL());
    std::optional<Config> config =
        read.outcome == ConfigFile::Read::Outcome::read ? fromJson(read.bytes) : std::nullopt;
    if (!config)
        return;
    const QString from = legacy + QLatin1Char('/');
    const QString to = current + QLatin1Char('/');
    config->modelPath.replace(from, to);
    config->whisperServerPath.replace(from, to);
    config->save();
}

}  // namespace sayvane
