#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace sayvane {

enum class HotkeyChoice { rightAlt, rightSuper, rightCtrl, fn };
enum class ActivationMode { hold, toggle };
enum class TranscriptionProvider { local, openai, groq, custom };

// Raw values (as stored in config.json) and display titles of the enums,
// and their lists of all cases in picker order.
QString rawValue(HotkeyChoice value);
QString rawValue(ActivationMode value);
QString rawValue(TranscriptionProvider value);
QString title(HotkeyChoice value);
QString title(ActivationMode value);
QString title(TranscriptionProvider value);
std::optional<HotkeyChoice> hotkeyChoiceFromRaw(const QString& raw);
std::optional<ActivationMode> activationModeFromRaw(const QString& raw);
std::optional<TranscriptionProvider> transcriptionProviderFromRaw(const QString& raw);
const QList<HotkeyChoice>& allHotkeyChoices();
const QList<ActivationMode>& allActivationModes();
const QList<TranscriptionProvider>& allTranscriptionProviders();

// Every user setting, as one value. Saved as config.json in the config
// folder; see ConfigStore for how it is loaded and kept.
struct Config {
    QString modelPath;
    QString whisperServerPath;
    qint64 serverPort = 8698;
    QString language = QStringLiteral("en");
    double minHoldSeconds = 0.25;
    double maxDictationSeconds = 180.0;
    HotkeyChoice hotkey = HotkeyChoice::rightAlt;
    ActivationMode activationMode = ActivationMode::hold;
    TranscriptionProvider provider = TranscriptionProvider::local;
    QMap<QString, QString> apiKeys;  // keyed by the provider's raw value
    QString apiModelOverride;
    QString customBaseURL;
    QString customVocabulary;
    bool removeFillerWords = false;
    qint64 idleUnloadMinutes = 0;
    bool playSoundCues = false;
    bool checkForUpdates = true;
    // The sound server's source to record from (its name); empty for the
    // system's default input.
    QString inputSource;
    // A space is typed after each dictation, so consecutive ones do not run
    // together.
    bool addSpaceAfterDictation = false;
    // The microphone stays open between dictations, keeping its latest
    // sound, so that a word spoken with the key-press is whole.
    bool keepMicrophoneReady = false;
    // Seconds a recording goes on after the key is released (0, 0.25, 0.5).
    double keepListeningSeconds = 0.0;
    // Threads the local engine computes with; 0 is Automatic (the physical
    // cores, at most 8). At most kMaxEngineThreads.
    qint64 engineThreads = 0;
    static constexpr qint64 kMaxEngineThreads = 256;
    // Short recordings are encoded with a window sized to them (faster, but
    // possibly less accurate) instead of the whole 30 s.
    bool fasterShortDictations = false;

    // The defaults, with modelPath inside the current models folder.
    static Config defaults();
    // config.json's place, computed from the environment at each call.
    static QString configURL();
    // The models folder, computed from the environment at each call.
    static QString modelsDir();

    // Moves the legacy "Murmura" folder into place once, if it exists and the
    // application folder does not; then moves config.json from the data
    // folder (where it used to live) to the config folder, if only the old
    // one exists.
    static void migrateLegacyDataIfNeeded();

    // Decodes a record: absent or null keys keep their defaults, unknown keys
    // are ignored, and a value of the wrong type (or an integer field holding
    // a fraction, or an unknown enum text) fails the whole read, as does a
    // value out of its range: a port outside 1–65535, a duration that is
    // negative or beyond a day, negative idle minutes. `problem`, when given,
    // receives a few words on why a read failed.
    static std::optional<Config> fromJson(const QByteArray& json, QString* problem = nullptr);
    // Whether this value would read back from its own JSON.
    bool isValid() const;
    // All keys, sorted, indented.
    QByteArray toJson() const;

    // Writes config.json with owner-only permissions. Never reports failure.
    void save() const;

    // The model name sent to a remote provider.
    QString effectiveRemoteModel() const;

    // The key for apiKeys of the current provider.
    QString apiKey() const { return apiKeys.value(rawValue(provider)); }

    bool operator==(const Config& other) const = default;
};

}  // namespace sayvane
