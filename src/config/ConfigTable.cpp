#include "config/ConfigTable.h"

#include "core/Paths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <optional>

namespace sayvane {

namespace {

template <typename... Kinds>
struct Overloaded : Kinds... {
    using Kinds::operator()...;
};

constexpr double kMaxSeconds = 24 * 3600.0;         // no hold or dictation lasts beyond a day
constexpr qint64 kMaxIdleMinutes = 365 * 24 * 60;  // a year
constexpr qint64 kMaxHistoryDays = 10 * 365;
constexpr qint64 kMaxHistoryEntries = 1000000;
// A value shown in a notice is cut to this many characters.
constexpr qsizetype kShownLength = 40;

using Boolean = ConfigTable::Boolean;
using Integer = ConfigTable::Integer;
using Real = ConfigTable::Real;
using Text = ConfigTable::Text;
using TextMap = ConfigTable::TextMap;

QString defaultModelPath()
{
    return QDir::cleanPath(Paths::modelsDir() + QStringLiteral("/ggml-large-v3-turbo.bin"));
}

// clang-format off
constexpr ConfigTable::Row kRows[] = {
    {"modelPath", QT_TRANSLATE_NOOP("ConfigTable", "Model"),
     Text{&Config::modelPath, "", &defaultModelPath}},
    {"whisperServerPath", QT_TRANSLATE_NOOP("ConfigTable", "whisper-server path"),
     Text{&Config::whisperServerPath, ""}},
    {"serverPort", QT_TRANSLATE_NOOP("ConfigTable", "Server port"),
     Integer{&Config::serverPort, 8698, 1, 65535}},
    {"language", QT_TRANSLATE_NOOP("ConfigTable", "Language"),
     Text{&Config::language, "en"}},
    {"minHoldSeconds", QT_TRANSLATE_NOOP("ConfigTable", "Ignore taps shorter than"),
     Real{&Config::minHoldSeconds, 0.25, 0.0, kMaxSeconds}},
    {"maxDictationSeconds", QT_TRANSLATE_NOOP("ConfigTable", "Auto-stop after"),
     Real{&Config::maxDictationSeconds, 180.0, 0.0, kMaxSeconds}},
    {"hotkey", QT_TRANSLATE_NOOP("ConfigTable", "Dictation key"),
     ConfigTable::choice<&Config::hotkey, &allHotkeyChoices, HotkeyChoice::rightAlt>()},
    {"activationMode", QT_TRANSLATE_NOOP("ConfigTable", "Activation"),
     ConfigTable::choice<&Config::activationMode, &allActivationModes, ActivationMode::hold>()},
    {"provider", QT_TRANSLATE_NOOP("ConfigTable", "Service"),
     ConfigTable::choice<&Config::provider, &allTranscriptionProviders, TranscriptionProvider::local>()},
    {"apiKeys", QT_TRANSLATE_NOOP("ConfigTable", "API key"),
     TextMap{&Config::apiKeys, true}},
    {"apiModelOverride", QT_TRANSLATE_NOOP("ConfigTable", "Model"),
     Text{&Config::apiModelOverride, ""}},
    {"customBaseURL", QT_TRANSLATE_NOOP("ConfigTable", "Base URL"),
     Text{&Config::customBaseURL, ""}},
    {"customVocabulary", QT_TRANSLATE_NOOP("ConfigTable", "Custom words & names"),
     Text{&Config::customVocabulary, ""}},
    {"removeFillerWords", QT_TRANSLATE_NOOP("ConfigTable", "Remove filler words (um, uh, erm)"),
     Boolean{&Config::removeFillerWords, false}},
    {"idleUnloadMinutes", QT_TRANSLATE_NOOP("ConfigTable", "Free memory when idle for"),
     Integer{&Config::idleUnloadMinutes, 0, 0, kMaxIdleMinutes}},
    {"playSoundCues", QT_TRANSLATE_NOOP("ConfigTable", "Play sound cues when recording starts/stops"),
     Boolean{&Config::playSoundCues, false}},
    {"checkForUpdates", QT_TRANSLATE_NOOP("ConfigTable", "Check for updates automatically"),
     Boolean{&Config::checkForUpdates, true}},
    {"inputSource", QT_TRANSLATE_NOOP("ConfigTable", "Microphone"),
     Text{&Config::inputSource, ""}},
    {"addSpaceAfterDictation", QT_TRANSLATE_NOOP("ConfigTable", "Add a space after each dictation"),
     Boolean{&Config::addSpaceAfterDictation, false}},
    {"keepMicrophoneReady", QT_TRANSLATE_NOOP("ConfigTable", "Keep the microphone ready"),
     Boolean{&Config::keepMicrophoneReady, false}},
    {"keepListeningSeconds", QT_TRANSLATE_NOOP("ConfigTable", "Keep listening after release"),
     Real{&Config::keepListeningSeconds, 0.0, 0.0, kMaxSeconds}},
    {"keepHistory", QT_TRANSLATE_NOOP("ConfigTable", "Keep a history of dictations"),
     Boolean{&Config::keepHistory, false}},
    {"historyMaxDays", QT_TRANSLATE_NOOP("ConfigTable", "Keep dictations for"),
     Integer{&Config::historyMaxDays, 30, 1, kMaxHistoryDays}},
    {"historyMaxEntries", QT_TRANSLATE_NOOP("ConfigTable", "Keep at most"),
     Integer{&Config::historyMaxEntries, 5000, 1, kMaxHistoryEntries}},
    {"typeText", QT_TRANSLATE_NOOP("ConfigTable", "Type the text instead of pasting it"),
     Boolean{&Config::typeText, false}},
    {"typeWhenPasteFails", QT_TRANSLATE_NOOP("ConfigTable", "Type the text when pasting is not possible"),
     Boolean{&Config::typeWhenPasteFails, false}},
};
// clang-format on

// A value as JSON text, on one line and cut short.
QString shown(const QJsonValue& value)
{
    QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    json = json.mid(1, json.size() - 2);  // without the array's brackets
    QString text = QString::fromUtf8(json);
    if (text.size() > kShownLength)
        text = text.left(kShownLength - 1) + QChar(0x2026);
    return text;
}

QString textDefault(const Text& kind)
{
    return kind.computed ? kind.computed() : QString::fromUtf8(kind.fallback);
}

// The default of a row, as JSON.
QJsonValue defaultValue(const ConfigTable::Kind& kind)
{
    return std::visit(Overloaded{
                          [](const Boolean& k) { return QJsonValue(k.fallback); },
                          [](const Integer& k) { return QJsonValue(k.fallback); },
                          [](const Real& k) { return QJsonValue(k.fallback); },
                          [](const Text& k) { return QJsonValue(textDefault(k)); },
                          [](const ConfigTable::Choice& k) {
                              Config config;
                              k.reset(config);
                              return QJsonValue(k.get(config));
                          },
                          [](const TextMap&) { return QJsonValue(QJsonObject()); },
                      },
                      kind);
}

void reset(const ConfigTable::Kind& kind, Config& config)
{
    std::visit(Overloaded{
                   [&](const Boolean& k) { config.*k.member = k.fallback; },
                   [&](const Integer& k) { config.*k.member = k.fallback; },
                   [&](const Real& k) { config.*k.member = k.fallback; },
                   [&](const Text& k) { config.*k.member = textDefault(k); },
                   [&](const ConfigTable::Choice& k) { k.reset(config); },
                   [&](const TextMap& k) { (config.*k.member).clear(); },
               },
               kind);
}

bool inRange(const Real& kind, double value)
{
    return std::isfinite(value) && value >= kind.min && value <= kind.max;
}

// An integral JSON number within the row's range; Qt keeps integers that
// were written without a fraction exactly.
std::optional<qint64> integerIn(const Integer& kind, const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    constexpr qint64 kNotIntegral = std::numeric_limits<qint64>::min();
    const qint64 exact = value.toInteger(kNotIntegral);
    if (exact != kNotIntegral)
        return exact >= kind.min && exact <= kind.max ? std::optional<qint64>(exact) : std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < static_cast<double>(kind.min)
        || d > static_cast<double>(kind.max))
        return std::nullopt;
    return static_cast<qint64>(d);
}

// Takes `value` into the row's member; false when it cannot be used.
bool take(const ConfigTable::Row& row, const QJsonValue& value, Config& config, QList<ReplacedValue>& replaced)
{
    return std::visit(
        Overloaded{
            [&](const Boolean& k) {
                if (!value.isBool())
                    return false;
                config.*k.member = value.toBool();
                return true;
            },
            [&](const Integer& k) {
                const std::optional<qint64> n = integerIn(k, value);
                if (n)
                    config.*k.member = *n;
                return n.has_value();
            },
            [&](const Real& k) {
                if (!value.isDouble() || !inRange(k, value.toDouble()))
                    return false;
                config.*k.member = value.toDouble();
                return true;
            },
            [&](const Text& k) {
                if (!value.isString())
                    return false;
                config.*k.member = value.toString();
                return true;
            },
            [&](const ConfigTable::Choice& k) { return value.isString() && k.set(config, value.toString()); },
            [&](const TextMap& k) {
                if (!value.isObject())
                    return false;
                // One bad member costs only itself.
                QMap<QString, QString> map;
                const QJsonObject members = value.toObject();
                for (auto it = members.begin(); it != members.end(); ++it) {
                    if (it.value().isString()) {
                        map.insert(it.key(), it.value().toString());
                        continue;
                    }
                    if (!it.value().isNull())
                        replaced.append(ReplacedValue{QString::fromLatin1(row.key) + QLatin1Char('.') + it.key(),
                                                      k.secret ? QString() : shown(it.value()), QString()});
                }
                config.*k.member = map;
                return true;
            },
        },
        row.kind);
}

bool isSecret(const ConfigTable::Kind& kind)
{
    const auto* map = std::get_if<TextMap>(&kind);
    return map && map->secret;
}

}  // namespace

std::span<const ConfigTable::Row> ConfigTable::rows() { return kRows; }

const ConfigTable::Row* ConfigTable::find(const QString& key)
{
    for (const Row& row : kRows)
        if (key == QLatin1String(row.key))
            return &row;
    return nullptr;
}

QString ConfigTable::title(const Row& row)
{
    return row.title ? QCoreApplication::translate("ConfigTable", row.title) : QString();
}

void ConfigTable::applyDefaults(Config& config)
{
    for (const Row& row : kRows)
        reset(row.kind, config);
}

QList<ReplacedValue> ConfigTable::read(const QJsonObject& object, Config& config)
{
    QList<ReplacedValue> replaced;
    for (const Row& row : kRows) {
        const QJsonValue value = object.value(QLatin1String(row.key));
        if (value.isUndefined() || value.isNull())
            continue;
        if (take(row, value, config, replaced))
            continue;
        reset(row.kind, config);
        replaced.append(ReplacedValue{QString::fromLatin1(row.key), isSecret(row.kind) ? QString() : shown(value),
                                      shown(defaultValue(row.kind))});
    }
    return replaced;
}

QJsonObject ConfigTable::write(const Config& config)
{
    QJsonObject object;
    for (const Row& row : kRows) {
        const QString key = QString::fromLatin1(row.key);
        std::visit(Overloaded{
                       [&](const Boolean& k) { object.insert(key, config.*k.member); },
                       [&](const Integer& k) { object.insert(key, config.*k.member); },
                       [&](const Real& k) { object.insert(key, config.*k.member); },
                       [&](const Text& k) { object.insert(key, config.*k.member); },
                       [&](const Choice& k) { object.insert(key, k.get(config)); },
                       [&](const TextMap& k) {
                           QJsonObject members;
                           const QMap<QString, QString>& map = config.*k.member;
                           for (auto it = map.begin(); it != map.end(); ++it)
                               members.insert(it.key(), it.value());
                           object.insert(key, members);
                       },
                   },
                   row.kind);
    }
    return object;
}

QList<ReplacedValue> ConfigTable::outOfRange(const Config& config)
{
    QList<ReplacedValue> out;
    for (const Row& row : kRows) {
        std::optional<QJsonValue> bad;
        if (const auto* k = std::get_if<Integer>(&row.kind)) {
            if (config.*k->member < k->min || config.*k->member > k->max)
                bad = QJsonValue(config.*k->member);
        } else if (const auto* r = std::get_if<Real>(&row.kind)) {
            if (!inRange(*r, config.*r->member))
                bad = std::isfinite(config.*r->member) ? QJsonValue(config.*r->member) : QJsonValue();
        }
        if (bad)
            out.append(ReplacedValue{QString::fromLatin1(row.key), shown(*bad), shown(defaultValue(row.kind))});
    }
    return out;
}

}  // namespace sayvane
