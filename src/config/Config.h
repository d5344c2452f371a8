#pragma once

#include "config/AppProfile.h"
#include "config/ReplacedValue.h"
#include "config/ReplacementRule.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace sayvane {

struct KeyBinding;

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
// folder; see ConfigStore for how it is loaded and kept. Each member's key,
// default and range are its row in ConfigTable (a default-constructed Config
// holds the defaults); `{}` here only keeps a member from being left
// uninitialised.
struct Config {
    QString modelPath;
    QString whisperServerPath;
    qint64 serverPort{};
    QString language;
    double minHoldSeconds{};
    double maxDictationSeconds{};
    HotkeyChoice hotkey{};
    ActivationMode activationMode{};
    // What starts a dictation, in KeyBinding's text form; read through
    // bindings(). Empty (as in a file of an earlier version) for the one
    // binding of `hotkey` and `activationMode`; a first binding that those
    // two can say lives in them as well, for an earlier version to read.
    QString keyBindings;
    TranscriptionProvider provider{};
    // Keyed by the provider's raw value; the clean-up service's key is
    // kCleanupKeyName.
    QMap<QString, QString> apiKeys;
    QString apiModelOverride;
    QString customBaseURL;
    QString customVocabulary;
    bool removeFillerWords{};
    qint64 idleUnloadMinutes{};
    bool playSoundCues{};
    bool checkForUpdates{};
    // The sound server's source to record from (its name); empty for the
    // system's default input.
    QString inputSource;
    // A space is typed after each dictation, so consecutive ones do not run
    // together.
    bool addSpaceAfterDictation{};
    // The microphone stays open between dictations, keeping its latest
    // sound, so that a word spoken with the key-press is whole.
    bool keepMicrophoneReady{};
    // Seconds a recording goes on after the key is released (0, 0.25, 0.5).
    double keepListeningSeconds{};
    // The service asked when the chosen one cannot be reached, fails with a
    // server error or runs out of time; none by default. Stored as its raw
    // value, "" for none.
    std::optional<TranscriptionProvider> fallbackProvider;
    // Threads the local engine computes with; 0 is Automatic (the physical
    // cores, at most 8). At most kMaxEngineThreads.
    qint64 engineThreads{};
    static constexpr qint64 kMaxEngineThreads = 256;
    // The graphics device a GPU build of the engine computes on, by its
    // place among the devices the engine finds (0 the first).
    qint64 engineDevice{};
    static constexpr qint64 kMaxEngineDevice = 15;
    // Short recordings are encoded with a window sized to them (faster, but
    // possibly less accurate) instead of the whole 30 s.
    bool fasterShortDictations{};
    // A dictation goes to the transcriber in pieces cut at its pauses while
    // the user speaks, so that its text is ready soon after the release: for
    // the local engine (on by default) and for remote services (off by
    // default, as several requests cost more there).
    bool transcribeWhileSpeaking{};
    bool transcribeWhileSpeakingRemote{};
    // The pill shows the text of the pieces so far while the user speaks.
    bool showWordsAsTheyCome{};
    // "When I say … write …" rules, applied to every transcript after
    // cleaning, in the dictation language.
    QList<ReplacementRule> replacements;
    // The spoken punctuation rules for English ("comma", "full stop", …).
    bool spokenPunctuation{};
    // A pass of the text through an OpenAI-compatible chat service (its base
    // URL, ending in /v1), with the model, instructions and the seconds it
    // may take from the text's arrival.
    bool cleanupEnabled{};
    QString cleanupURL;
    QString cleanupModel;
    QString cleanupPrompt;
    double cleanupSeconds{};
    // The service off this computer the user agreed to send text to (its
    // origin, "https://host:port"); empty when none was.
    QString cleanupConfirmedService;
    // Per-application settings, the first profile matching the focused
    // window wins; no match means the general settings.
    QList<AppProfile> profiles;
    // Each delivered dictation is also written to the history file, kept
    // for historyMaxDays and at most historyMaxEntries entries.
    bool keepHistory{};
    qint64 historyMaxDays{};
    qint64 historyMaxEntries{};
    // Delivered recordings are kept this many days (0: removed once their
    // text is delivered), so that they can be transcribed again.
    qint64 keepRecordingsDays{};
    // Texts are typed key by key instead of pasted (the clipboard is left
    // alone); or only where no paste can work.
    bool typeText{};
    bool typeWhenPasteFails{};
    // Window classes and app ids, comma-separated, that get the terminal
    // paste keys (Ctrl+Shift+V) besides the terminals the paste knows.
    QString terminalPasteApps;

    // The defaults, modelPath inside the current models folder included.
    Config();

    // The defaults, with modelPath inside the current models folder.
    static Config defaults();
    // config.json's place, computed from the environment at each call.
    static QString configURL();
    // The models folder, computed from the environment at each call.
    static QString modelsDir();

    // Moves the legacy "Murmura" folder into place once, if it exists and the
    // application folder does not; then moves config.json from the data
    // folder (where it used to live) to the config folder. When both places
    // hold one, the newer (by modification time) is used and the other is
    // kept as config.json.old-location beside it. A relative link is made
    // again so that it leads to the same file from the config folder (its
    // contents are copied when no link can be made there). Returns what the
    // user should be told, once: both files found, a link copied.
    static QStringList migrateLegacyDataIfNeeded();

    // Decodes a record: absent or null keys keep their defaults and unknown
    // keys are ignored. A value of the wrong type (an integer field holding a
    // fraction, an unknown enum text) or out of its range (a port outside
    // 1–65535, a duration that is negative or beyond a day, negative idle
    // minutes) costs only itself: it falls back to its default, the other
    // values are taken, and `replaced`, when given, names it. Fails only for
    // what is not a JSON object at all.
    static std::optional<Config> fromJson(const QByteArray& json, QList<ReplacedValue>* replaced = nullptr);
    // Whether this value would read back from its own JSON unchanged.
    bool isValid() const;
    // All keys, sorted, indented.
    QByteArray toJson() const;

    // Writes config.json with owner-only permissions. Returns whether it
    // worked; `reason` then receives why not ("No space left on device").
    bool save(QString* reason = nullptr) const;

    // The bindings in use: those of keyBindings, the first one being
    // `hotkey` in `activationMode` wherever that one is such a key (so a file
    // of an earlier version, or a change of those two, is followed).
    QList<KeyBinding> bindings() const;
    // Sets keyBindings, and `hotkey` and `activationMode` too when the first
    // binding is one of their keys. At most KeyBinding::kMaxBindings; an
    // empty list leaves everything as it is.
    void setBindings(const QList<KeyBinding>& bindings);

    // The model name sent to a remote provider.
    QString effectiveRemoteModel() const;

    // The second service, when one is set that is not the chosen one.
    std::optional<TranscriptionProvider> effectiveFallback() const
    {
        return fallbackProvider == provider ? std::nullopt : fallbackProvider;
    }
    // Whether the on-device engine is used, as the chosen service or as the
    // second one.
    bool usesLocalEngine() const
    {
        return provider == TranscriptionProvider::local || effectiveFallback() == TranscriptionProvider::local;
    }

    // The API key of the current provider, empty when none is set: the one
    // place that looks a key up.
    QString apiKey() const { return apiKeys.value(rawValue(provider)); }
    void setApiKey(const QString& key) { apiKeys.insert(rawValue(provider), key); }

    static constexpr const char* kCleanupKeyName = "cleanup";
    QString cleanupKey() const { return apiKeys.value(QLatin1String(kCleanupKeyName)); }
    void setCleanupKey(const QString& key) { apiKeys.insert(QLatin1String(kCleanupKeyName), key); }

    bool operator==(const Config& other) const = default;
};

}  // namespace sayvane
