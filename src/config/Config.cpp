#include "config/Config.h"

#include "core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <cstdio>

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
    case HotkeyChoice::rightAlt: return QStringLiteral("Right Alt");
    case HotkeyChoice::rightSuper: return QStringLiteral("Right Super");
    case HotkeyChoice::rightCtrl: return QStringLiteral("Right Ctrl");
    case HotkeyChoice::fn: return QStringLiteral("Fn (if your keyboard reports it)");
    }
    return {};
}

QString title(ActivationMode value)
{
    return value == ActivationMode::hold ? QStringLiteral("Hold to talk")
                                         : QStringLiteral("Press to start / stop");
}

QString title(TranscriptionProvider value)
{
    switch (value) {
    case TranscriptionProvider::local: return QStringLiteral("On-device (private)");
    case TranscriptionProvider::openai: return QStringLiteral("OpenAI");
    case TranscriptionProvider::groq: return QStringLiteral("Groq");
    case TranscriptionProvider::custom: return QStringLiteral("Custom (OpenAI-compatible)");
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

bool readDouble(const QJsonObject& o, const char* key, double& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isDouble())
        return false;
    out = v.toDouble();
    return true;
}

bool readInteger(const QJsonObject& o, const char* key, qint64& out)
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
        out = exact;
        return true;
    }
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2233720368547758e18
        || d >= 9.2233720368547758e18)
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

std::optional<Config> Config::fromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();

    Config c = defaults();
    const bool ok = readText(o, "modelPath", c.modelPath)
                    && readText(o, "whisperServerPath", c.whisperServerPath)
                    && readInteger(o, "serverPort", c.serverPort)
                    && readText(o, "language", c.language)
                    && readDouble(o, "minHoldSeconds", c.minHoldSeconds)
                    && readDouble(o, "maxDictationSeconds", c.maxDictationSeconds)
                    && readEnum(o, "hotkey", c.hotkey, &hotkeyChoiceFromRaw)
                    && readEnum(o, "activationMode", c.activationMode, &activationModeFromRaw)
                    && readEnum(o, "provider", c.provider, &transcriptionProviderFromRaw)
                    && readTextMap(o, "apiKeys", c.apiKeys)
                    && readText(o, "apiModelOverride", c.apiModelOverride)
                    && readText(o, "customBaseURL", c.customBaseURL)
                    && readText(o, "customVocabulary", c.customVocabulary)
                    && readBool(o, "removeFillerWords", c.removeFillerWords)
                    && readInteger(o, "idleUnloadMinutes", c.idleUnloadMinutes)
                    && readBool(o, "playSoundCues", c.playSoundCues)
                    && readBool(o, "checkForUpdates", c.checkForUpdates)
                    && readText(o, "inputSource", c.inputSource)
                    && readBool(o, "addSpaceAfterDictation", c.addSpaceAfterDictation);
    if (!ok)
        return std::nullopt;
    return c;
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
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// ---- saving --------------------------------------------------------------

namespace {

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

}  // namespace

void Config::save() const
{
    const QString folder = Paths::appFolder();
    QDir().mkpath(folder);

    const QByteArray bytes = toJson();
    if (bytes.isEmpty())
        return;

    // The file holds API keys, so it must never be readable by others, not
    // even for a moment: the bytes go into a temporary file that mkstemp
    // creates with mode 0600, which then replaces config.json in one rename.
    const QByteArray target = QFile::encodeName(configURL());
    QByteArray pattern = target + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return;
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(pattern.constData(), target.constData()) != 0) {
        ::unlink(pattern.constData());
        return;
    }
    ::chmod(target.constData(), 0600);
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

void Config::migrateLegacyDataIfNeeded()
{
    const QString legacy = Paths::legacyAppFolder();
    const QString current = Paths::appFolder();
    if (!QFileInfo::exists(legacy) && !QFileInfo(legacy).isSymLink())
        return;
    if (QFileInfo::exists(current) || QFileInfo(current).isSymLink())
        return;

    QDir().mkpath(QFileInfo(current).absolutePath());
    if (::rename(QFile::encodeName(legacy).constData(), QFile::encodeName(current).constData())
        != 0) {
        const QString line = QStringLiteral("Sayvane: legacy data migration failed: ")
                             + QString::fromLocal8Bit(strerror(errno));
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        return;
    }

    QFile file(configURL());
    if (!file.open(QIODevice::ReadOnly))
        return;
    std::optional<Config> config = fromJson(file.readAll());
    file.close();
    if (!config)
        return;

    const QString from = legacy + QLatin1Char('/');
    const QString to = current + QLatin1Char('/');
    config->modelPath.replace(from, to);
    config->whisperServerPath.replace(from, to);
    config->save();
}

}  // namespace sayvane
