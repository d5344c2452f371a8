#include "config/Config.h"
#include "config/ConfigFile.h"
#include "core/Paths.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#define ASSERT_WRITE(...) ASSERT_TRUE(sayvane::test::writeFile(__VA_ARGS__))

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using namespace sayvane;

TEST(Config, DefaultsMatchTheDocumentedRecord)
{
    const Config c = Config::defaults();
    EXPECT_EQ(c.modelPath, Paths::modelsDir() + "/ggml-large-v3-turbo.bin");
    EXPECT_EQ(c.whisperServerPath, "");
    EXPECT_EQ(c.serverPort, 8698);
    EXPECT_EQ(c.language, "en");
    EXPECT_EQ(c.minHoldSeconds, 0.25);
    EXPECT_EQ(c.maxDictationSeconds, 180.0);
    EXPECT_EQ(c.hotkey, HotkeyChoice::rightAlt);
    EXPECT_EQ(c.activationMode, ActivationMode::hold);
    EXPECT_EQ(c.provider, TranscriptionProvider::local);
    EXPECT_TRUE(c.apiKeys.isEmpty());
    EXPECT_FALSE(c.removeFillerWords);
    EXPECT_EQ(c.idleUnloadMinutes, 0);
    EXPECT_FALSE(c.playSoundCues);
    EXPECT_TRUE(c.checkForUpdates);
    EXPECT_FALSE(c.keepMicrophoneReady);
    EXPECT_EQ(c.keepListeningSeconds, 0.0);
    EXPECT_EQ(c.fallbackProvider, std::nullopt);
    EXPECT_TRUE(c.replacements.isEmpty());
    EXPECT_FALSE(c.spokenPunctuation);
    EXPECT_FALSE(c.cleanupEnabled);
    EXPECT_EQ(c.cleanupURL, "http://127.0.0.1:8080/v1");
    EXPECT_EQ(c.cleanupSeconds, 3.0);
    EXPECT_TRUE(c.cleanupPrompt.contains("never summarise"));
    EXPECT_TRUE(c.cleanupConfirmedService.isEmpty());
}

TEST(Config, EnumsHaveStableRawValuesAndLinuxTitles)
{
    EXPECT_EQ(rawValue(HotkeyChoice::fn), "fnGlobe");
    EXPECT_EQ(title(HotkeyChoice::rightAlt), "Right Alt");
    EXPECT_EQ(title(HotkeyChoice::rightSuper), "Right Super");
    EXPECT_EQ(title(ActivationMode::toggle), "Press to start / stop");
    EXPECT_EQ(title(TranscriptionProvider::local), "On-device (private)");
    EXPECT_EQ(title(TranscriptionProvider::custom), "Custom (OpenAI-compatible)");
    for (HotkeyChoice h : allHotkeyChoices())
        EXPECT_EQ(hotkeyChoiceFromRaw(rawValue(h)), h);
    for (TranscriptionProvider p : allTranscriptionProviders())
        EXPECT_EQ(transcriptionProviderFromRaw(rawValue(p)), p);
    EXPECT_EQ(allHotkeyChoices().size(), 4);
    EXPECT_FALSE(activationModeFromRaw("Hold"));
}

TEST(Config, EmptyObjectDecodesToTheDefaults) { EXPECT_EQ(Config::fromJson("{}"), Config::defaults()); }

TEST(Config, NullOrAbsentKeysKeepDefaultsWhileOthersAreTaken)
{
    const auto c = Config::fromJson(R"({"serverPort": null, "language": "de", "hotkey": "rightControl",
        "apiKeys": {"groq": "gsk"}, "minHoldSeconds": 1, "idleUnloadMinutes": 5.0, "extra": [1, 2]})");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->serverPort, 8698);
    EXPECT_EQ(c->language, "de");
    EXPECT_EQ(c->hotkey, HotkeyChoice::rightCtrl);
    EXPECT_EQ(c->apiKeys.value("groq"), "gsk");
    EXPECT_EQ(c->minHoldSeconds, 1.0);
    EXPECT_EQ(c->idleUnloadMinutes, 5);
    EXPECT_EQ(c->maxDictationSeconds, 180.0);
}

TEST(Config, KeepsEveryValueOfAFileWrittenByTheCurrentRelease)
{
    // Every key set to a value other than its default, as the release before
    // the settings table wrote it.
    const QByteArray release = test::readFile(QStringLiteral(SAYVANE_CONFIG_TEST_DATA "/release-config.json"));
    ASSERT_FALSE(release.isEmpty());
    QList<ReplacedValue> replaced;
    const auto c = Config::fromJson(release, &replaced);
    ASSERT_TRUE(c);
    EXPECT_TRUE(replaced.isEmpty());

    Config expected = Config::defaults();
    expected.modelPath = "/home/ana/.local/share/Sayvane/models/ggml-small.bin";
    expected.whisperServerPath = "/opt/whisper/bin/whisper-server";
    expected.serverPort = 9123;
    expected.language = "de";
    expected.minHoldSeconds = 0.4;
    expected.maxDictationSeconds = 600.5;
    expected.hotkey = HotkeyChoice::rightCtrl;
    expected.activationMode = ActivationMode::toggle;
    expected.provider = TranscriptionProvider::groq;
    expected.apiKeys = {
        {"openai", "sk-proj-ana-1"}, {"groq", "gsk_ana_2"}, {"custom", "c-ana-3"}, {"cleanup", "sk-clean-4"}};
    expected.apiModelOverride = "whisper-large-v3";
    expected.customBaseURL = "http://127.0.0.1:8080/v1";
    expected.customVocabulary = QString::fromUtf8("Orvanel, Sayvane, VMX \"quoted\" / \u00fc");
    expected.removeFillerWords = true;
    expected.idleUnloadMinutes = 15;
    expected.playSoundCues = true;
    expected.checkForUpdates = false;
    expected.inputSource = "alsa_input.usb-Blue_Yeti-00.analog-stereo";
    expected.addSpaceAfterDictation = true;
    expected.keepMicrophoneReady = true;
    expected.keepListeningSeconds = 0.5;
    expected.replacements = {{"new paragraph", "\n\n", ""}, {"strasse", QString::fromUtf8("Stra\u00dfe"), "de"}};
    expected.spokenPunctuation = true;
    expected.cleanupEnabled = true;
    expected.cleanupURL = "https://llm.example.net/v1";
    expected.cleanupModel = "qwen2.5:3b";
    expected.cleanupPrompt = "Fix the commas only.";
    expected.cleanupSeconds = 2.5;
    expected.cleanupConfirmedService = "https://llm.example.net:443";
    AppProfile mail;
    mail.name = "Mail";
    mail.windowClasses = {"thunderbird", "Mail/Evolution"};
    mail.language = "pt";
    mail.customVocabulary = "Ana, Orvanel";
    mail.replacements = false;
    mail.cleanup = AppProfile::Switch::on;
    mail.cleanupPrompt = "Write like a mail.";
    mail.trailingSpace = AppProfile::Switch::off;
    expected.profiles = {mail};
    expected.keepHistory = true;
    expected.historyMaxDays = 90;
    expected.historyMaxEntries = 200;
    expected.typeText = true;
    expected.typeWhenPasteFails = true;
    EXPECT_EQ(*c, expected);
    // Every field the release knew differs from its default, so none is kept
    // by accident; settings added since keep their defaults.
    const QJsonObject written = QJsonDocument::fromJson(release).object();
    const QJsonObject defaults = QJsonDocument::fromJson(Config::defaults().toJson()).object();
    for (const QString& key : written.keys()) {
        EXPECT_TRUE(defaults.contains(key)) << key.toStdString();
        EXPECT_NE(written.value(key), defaults.value(key)) << key.toStdString();
    }
    // And written back, each of them is as it was.
    const QJsonObject rewritten = QJsonDocument::fromJson(c->toJson()).object();
    for (const QString& key : written.keys())
        EXPECT_EQ(rewritten.value(key), written.value(key)) << key.toStdString();
    for (const QString& key : rewritten.keys()) {
        if (!written.contains(key)) {
            EXPECT_EQ(rewritten.value(key), defaults.value(key)) << key.toStdString();
        }
    }
}

TEST(Config, ABadValueFallsBackAloneAndIsNamed)
{
    // Around each bad value, good ones that must all be kept.
    const QJsonObject good{{"provider", "openai"},     {"apiKeys", QJsonObject{{"openai", "sk-kept"}}},
                           {"hotkey", "rightCommand"}, {"language", "fr"},
                           {"serverPort", 9000},       {"idleUnloadMinutes", 10},
                           {"minHoldSeconds", 0.5},    {"playSoundCues", true}};
    struct Case {
        const char* key;
        QJsonValue value;
        const char* sentence;
    };
    const Case cases[] = {
        // the wrong type
        {"serverPort", "9001", R"(serverPort was "9001"; 8698 is used instead)"},
        {"serverPort", 9001.5, "serverPort was 9001.5; 8698 is used instead"},
        {"playSoundCues", 1, "playSoundCues was 1; false is used instead"},
        {"language", 3, R"(language was 3; "en" is used instead)"},
        {"keepListeningSeconds", "0.5", R"(keepListeningSeconds was "0.5"; 0 is used instead)"},
        {"keepMicrophoneReady", QJsonArray{true}, "keepMicrophoneReady was [true]; false is used instead"},
        {"provider", 2, R"(provider was 2; "local" is used instead)"},
        // out of range, at each end
        {"serverPort", 0, "serverPort was 0; 8698 is used instead"},
        {"serverPort", 70000, "serverPort was 70000; 8698 is used instead"},
        {"minHoldSeconds", -0.25, "minHoldSeconds was -0.25; 0.25 is used instead"},
        {"maxDictationSeconds", 86400.5, "maxDictationSeconds was 86400.5; 180 is used instead"},
        {"maxDictationSeconds", 1e300, "maxDictationSeconds was 1e+300; 180 is used instead"},
        {"idleUnloadMinutes", -1, "idleUnloadMinutes was -1; 0 is used instead"},
        {"idleUnloadMinutes", 1e18, "idleUnloadMinutes was 1000000000000000000; 0 is used instead"},
        // unknown choices
        {"hotkey", "leftOption", R"(hotkey was "leftOption"; "rightOption" is used instead)"},
        {"activationMode", "Hold", R"(activationMode was "Hold"; "hold" is used instead)"},
        {"provider", "azure", R"(provider was "azure"; "local" is used instead)"},
        {"fallbackProvider", "azure", R"(fallbackProvider was "azure"; "" is used instead)"},
        {"fallbackProvider", false, R"(fallbackProvider was false; "" is used instead)"},
        {"engineThreads", -1, "engineThreads was -1; 0 is used instead"},
        {"engineThreads", 257, "engineThreads was 257; 0 is used instead"},
        {"fasterShortDictations", "on", R"(fasterShortDictations was "on"; false is used instead)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QJsonObject file = good;
        file.insert(c.key, c.value);
        QList<ReplacedValue> replaced;
        const auto read = Config::fromJson(QJsonDocument(file).toJson(), &replaced);
        ASSERT_TRUE(read);
        ASSERT_EQ(replaced.size(), 1);
        EXPECT_EQ(replaced[0].sentence(), QString::fromUtf8(c.sentence));

        // Exactly the bad one is at its default; every other value is taken.
        Config expected = *Config::fromJson(QJsonDocument(good).toJson());
        const QJsonValue fallback = QJsonDocument::fromJson(Config::defaults().toJson()).object().value(c.key);
        QJsonObject patched = QJsonDocument::fromJson(expected.toJson()).object();
        patched.insert(c.key, fallback);
        EXPECT_EQ(*read, *Config::fromJson(QJsonDocument(patched).toJson()));
        EXPECT_EQ(read->apiKey(), c.key == std::string("provider") ? "" : "sk-kept");
        EXPECT_EQ(read->apiKeys.value("openai"), "sk-kept");
    }

    // The edges of each range are fine.
    QList<ReplacedValue> replaced;
    const auto edges = Config::fromJson(R"({"serverPort": 65535, "minHoldSeconds": 0, "maxDictationSeconds": 86400,
        "idleUnloadMinutes": 525600})",
                                        &replaced);
    ASSERT_TRUE(edges);
    EXPECT_TRUE(replaced.isEmpty());
    EXPECT_EQ(edges->serverPort, 65535);
    EXPECT_EQ(edges->idleUnloadMinutes, 525600);
}

TEST(Config, SeveralBadValuesAreEachNamedAndNoKeyIsShown)
{
    QList<ReplacedValue> replaced;
    const auto c = Config::fromJson(R"({"serverPort": -1, "hotkey": "capsLock", "language": "de",
        "apiKeys": {"openai": "sk-good", "groq": 5, "custom": {"key": "sk-inner-secret"}}, "customVocabulary":
        "a very long list of words that goes on and on and on"})",
                                    &replaced);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->language, "de");
    EXPECT_EQ(c->hotkey, HotkeyChoice::rightAlt);
    // A bad member of the keys costs only itself, and its value is never shown.
    EXPECT_EQ(c->apiKeys, (QMap<QString, QString>{{"openai", "sk-good"}}));
    QStringList sentences;
    for (const ReplacedValue& value : replaced)
        sentences << value.sentence();
    EXPECT_EQ(sentences,
              (QStringList{"serverPort was -1; 8698 is used instead",
                           R"(hotkey was "capsLock"; "rightOption" is used instead)",
                           "apiKeys.custom could not be used; it is left out",
                           "apiKeys.groq could not be used; it is left out"}));
    EXPECT_FALSE(sentences.join(' ').contains("sk-inner-secret"));

    // Keys that are not text at all: the keys' object falls back as a whole,
    // without showing it.
    replaced.clear();
    const auto notAnObject = Config::fromJson(R"({"apiKeys": ["sk-in-a-list"], "language": "it"})", &replaced);
    ASSERT_TRUE(notAnObject);
    EXPECT_TRUE(notAnObject->apiKeys.isEmpty());
    EXPECT_EQ(notAnObject->language, "it");
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(replaced[0].sentence(), "apiKeys could not be used; {} is used instead");

    // A long value is cut short in the notice.
    replaced.clear();
    ASSERT_TRUE(
        Config::fromJson(R"({"language": ["one", "two", "three", "four", "five", "six", "seven"]})", &replaced));
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_LE(replaced[0].was.size(), 40);
    EXPECT_TRUE(replaced[0].was.endsWith(QChar(0x2026)));
}

TEST(Config, ABadReplacementRuleCostsOnlyItself)
{
    QList<ReplacedValue> replaced;
    const auto c = Config::fromJson(R"({"replacements": [
        {"spoken": "orvanel", "written": "Orvanel"},
        "orvanel => Orvanel",
        {"spoken": "  ", "written": "x"},
        {"spoken": "vmx", "written": 3},
        {"spoken": "strasse", "written": "Straße", "language": "de"},
        {"spoken": "a", "written": "b", "language": 7}],
        "cleanupSeconds": 0.1, "cleanupEnabled": true})",
                                    &replaced);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->replacements, (QList<ReplacementRule>{{"orvanel", "Orvanel", ""}, {"strasse", "Straße", "de"}}));
    EXPECT_TRUE(c->cleanupEnabled);
    QStringList keys;
    for (const ReplacedValue& value : replaced)
        keys << value.key;
    EXPECT_EQ(
        keys,
        (QStringList{"replacements[1]", "replacements[2]", "replacements[3]", "replacements[5]", "cleanupSeconds"}));
    EXPECT_EQ(c->cleanupSeconds, 3.0);

    // Not a list at all: no rules, said once.
    replaced.clear();
    const auto notAList = Config::fromJson(R"({"replacements": {"spoken": "a"}})", &replaced);
    ASSERT_TRUE(notAList);
    EXPECT_TRUE(notAList->replacements.isEmpty());
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(replaced[0].sentence(), R"(replacements was {"spoken":"a"}; [] is used instead)");
}

TEST(Config, TerminalsAreAReadyMadeProfileAndABadProfileCostsOnlyItself)
{
    ASSERT_EQ(Config::defaults().profiles.size(), 1);
    const AppProfile terminals = Config::defaults().profiles[0];
    EXPECT_TRUE(terminals.terminals);
    EXPECT_EQ(terminals.cleanup, AppProfile::Switch::off);
    EXPECT_EQ(terminals.trailingSpace, AppProfile::Switch::off);

    QList<ReplacedValue> replaced;
    const auto c = Config::fromJson(R"({"profiles": [
        {"name": "Editor", "windowClasses": ["code"]},
        {"windowClasses": ["nameless"]},
        {"name": "Bad switch", "cleanup": "maybe"},
        {"name": "Bad classes", "windowClasses": "code"},
        {"name": "Bad class", "windowClasses": ["code", 3]},
        {"name": "Chat", "trailingSpace": "on", "replacements": false, "output": "copy"},
        {"name": "Bad output", "output": "shout"},
        {"name": "Typed", "output": "type"}]})",
                                    &replaced);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->profiles.size(), 3);
    EXPECT_EQ(c->profiles[0].windowClasses, QStringList{"code"});
    EXPECT_EQ(c->profiles[0].cleanup, AppProfile::Switch::asDefault);
    EXPECT_TRUE(c->profiles[0].replacements);
    EXPECT_EQ(c->profiles[0].output, AppProfile::Output::asDefault) << "written before the choice existed";
    EXPECT_EQ(c->profiles[1].trailingSpace, AppProfile::Switch::on);
    EXPECT_FALSE(c->profiles[1].replacements);
    EXPECT_EQ(c->profiles[1].output, AppProfile::Output::copyOnly);
    EXPECT_EQ(c->profiles[2].output, AppProfile::Output::type);
    QStringList keys;
    for (const ReplacedValue& value : replaced)
        keys << value.key;
    EXPECT_EQ(keys, (QStringList{"profiles[1]", "profiles[2]", "profiles[3]", "profiles[4]", "profiles[6]"}));
    // Written and read back the same; an empty list stays empty.
    EXPECT_EQ(Config::fromJson(c->toJson()), c);
    EXPECT_TRUE(Config::fromJson(R"({"profiles": []})")->profiles.isEmpty());
}

TEST(Config, OnlyWhatIsNotAJsonObjectFailsTheRead)
{
    for (const char* json : {R"([])", R"({"language": "en")", "", "null", R"("text")"})
        EXPECT_FALSE(Config::fromJson(json)) << json;
}

TEST(Config, WritesAllKeysSortedAndIndentedAndReadsThemBack)
{
    Config c = Config::defaults();
    c.apiKeys = {{"openai", "sk-1"}, {"custom", "c-2"}};
    c.provider = TranscriptionProvider::groq;
    c.customBaseURL = "http://127.0.0.1:9/v1";
    c.inputSource = "alsa_input.usb-mic";
    c.addSpaceAfterDictation = true;
    c.keepMicrophoneReady = true;
    c.keepListeningSeconds = 0.25;
    c.fallbackProvider = TranscriptionProvider::local;
    c.replacements = {{"new paragraph", "\n\n", ""}, {"strasse", "Straße", "de"}};
    c.setCleanupKey("sk-clean");
    const QByteArray json = c.toJson();

    const QJsonObject o = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(o.keys(),
              (QStringList{"activationMode",
                           "addSpaceAfterDictation",
                           "apiKeys",
                           "apiModelOverride",
                           "checkForUpdates",
                           "cleanupConfirmedService",
                           "cleanupEnabled",
                           "cleanupModel",
                           "cleanupPrompt",
                           "cleanupSeconds",
                           "cleanupURL",
                           "customBaseURL",
                           "customVocabulary",
                           "engineDevice",
                           "engineThreads",
                           "fallbackProvider",
                           "fasterShortDictations",
                           "historyMaxDays",
                           "historyMaxEntries",
                           "hotkey",
                           "idleUnloadMinutes",
                           "inputSource",
                           "keepHistory",
                           "keepListeningSeconds",
                           "keepMicrophoneReady",
                           "keepRecordingsDays",
                           "keyBindings",
                           "language",
                           "maxDictationSeconds",
                           "minHoldSeconds",
                           "modelPath",
                           "playSoundCues",
                           "profiles",
                           "provider",
                           "removeFillerWords",
                           "replacements",
                           "serverPort",
                           "showWordsAsTheyCome",
                           "spokenPunctuation",
                           "terminalPasteApps",
                           "transcribeWhileSpeaking",
                           "transcribeWhileSpeakingRemote",
                           "typeText",
                           "typeWhenPasteFails",
                           "whisperServerPath"}));
    // Members appear in the text in sorted order, one per line.
    EXPECT_LT(json.indexOf("\"activationMode\""), json.indexOf("\"apiKeys\""));
    EXPECT_LT(json.indexOf("\"custom\""), json.indexOf("\"openai\""));
    EXPECT_LT(json.indexOf("\"serverPort\""), json.indexOf("\"whisperServerPath\""));
    EXPECT_TRUE(json.contains("\n    \"hotkey\": \"rightOption\",\n"));
    EXPECT_TRUE(json.contains("\"maxDictationSeconds\": 180,"));
    EXPECT_TRUE(json.contains("\"minHoldSeconds\": 0.25,"));
    EXPECT_EQ(Config::fromJson(json), c);
    // No second service is written as "" and read back as none.
    c.fallbackProvider.reset();
    EXPECT_TRUE(c.toJson().contains("\"fallbackProvider\": \"\""));
    EXPECT_EQ(Config::fromJson(c.toJson()), c);
}

TEST(Config, EffectiveRemoteModel)
{
    Config c = Config::defaults();
    const std::pair<TranscriptionProvider, const char*> rows[] = {
        {TranscriptionProvider::local, ""},
        {TranscriptionProvider::openai, "whisper-1"},
        {TranscriptionProvider::groq, "whisper-large-v3-turbo"},
        {TranscriptionProvider::custom, "whisper-1"},
    };
    for (const auto& [provider, model] : rows) {
        c.provider = provider;
        EXPECT_EQ(c.effectiveRemoteModel(), model);
    }
    c.provider = TranscriptionProvider::groq;
    c.apiModelOverride = " ";
    EXPECT_EQ(c.effectiveRemoteModel(), " ");
}

TEST(Config, SaveLeavesAnOwnerOnlyFileEvenWhenItWasWorldReadable)
{
    const QString path = Config::configURL();
    Config::defaults().save();
    EXPECT_EQ(test::fileMode(path), 0600);
    EXPECT_EQ(Config::fromJson(test::readFile(path)), Config::defaults());

    ASSERT_WRITE(path, "{}", 0644);
    Config c = Config::defaults();
    c.apiKeys.insert("openai", "sk-secret");
    c.save();
    EXPECT_EQ(test::fileMode(path), 0600);
    EXPECT_EQ(Config::fromJson(test::readFile(path)), c);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(Paths::configFolder()).entryList(QDir::Files), QStringList{"config.json"});
}

TEST(ConfigMigration, MovesTheLegacyFolderAndRewritesItsPaths)
{
    const QString legacy = Paths::legacyAppFolder();
    const QString oldModel = legacy + "/models/ggml-base.en.bin";
    ASSERT_WRITE(oldModel, "weights");
    ASSERT_WRITE(legacy + "/notes.txt", "kept");
    QJsonObject o;
    o["modelPath"] = oldModel;
    o["whisperServerPath"] = legacy + "/bin/whisper-server";
    o["language"] = "fr";
    ASSERT_WRITE(legacy + "/config.json", QJsonDocument(o).toJson());

    Config::migrateLegacyDataIfNeeded();

    EXPECT_FALSE(QFileInfo::exists(legacy));
    EXPECT_EQ(test::readFile(Paths::appFolder() + "/notes.txt"), "kept");
    EXPECT_EQ(test::readFile(Paths::modelsDir() + "/ggml-base.en.bin"), "weights");
    const auto migrated = Config::fromJson(test::readFile(Config::configURL()));
    ASSERT_TRUE(migrated);
    EXPECT_EQ(migrated->modelPath, Paths::modelsDir() + "/ggml-base.en.bin");
    EXPECT_EQ(migrated->whisperServerPath, Paths::appFolder() + "/bin/whisper-server");
    EXPECT_EQ(migrated->language, "fr");
    EXPECT_EQ(test::fileMode(Config::configURL()), 0600);
    EXPECT_FALSE(QFileInfo::exists(Paths::legacyConfigFile()));  // the settings moved on to the config folder
}

TEST(ConfigMigration, LeavesBothFoldersAloneWhenTheNewOneExists)
{
    ASSERT_WRITE(Paths::legacyAppFolder() + "/config.json", R"({"language": "fr"})");
    ASSERT_WRITE(Paths::appFolder() + "/models/a.bin", "weights");

    Config::migrateLegacyDataIfNeeded();

    EXPECT_EQ(test::readFile(Paths::legacyAppFolder() + "/config.json"), R"({"language": "fr"})");
    EXPECT_FALSE(QFileInfo::exists(Config::configURL()));
}

TEST(ConfigMigration, MovesASettingsFileFoundOnlyInTheDataFolderKeysAndAll)
{
    const QByteArray original = R"({"apiKeys": {"groq": "gsk-1"}, "language": "de", "futureKey": 1})";
    ASSERT_WRITE(Paths::legacyConfigFile(), original, 0644);

    Config::migrateLegacyDataIfNeeded();

    EXPECT_EQ(test::readFile(Config::configURL()), original);  // moved as it was
    EXPECT_EQ(test::fileMode(Config::configURL()), 0600);
    EXPECT_FALSE(QFileInfo::exists(Paths::legacyConfigFile()));
}

TEST(ConfigMigration, KeepsAMovedFolderWhoseConfigDoesNotDecode)
{
    ASSERT_WRITE(Paths::legacyAppFolder() + "/config.json", "not json");
    Config::migrateLegacyDataIfNeeded();
    EXPECT_FALSE(QFileInfo::exists(Paths::legacyAppFolder()));
    EXPECT_EQ(test::readFile(Config::configURL()), "not json");  // moved, not rewritten
}

// Sets when the file at `path` was last written, `secondsAgo` before now.
void setAge(const QString& path, int secondsAgo)
{
    struct timespec times[2]{};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

TEST(ConfigMigration, WithBothFilesTheNewerIsUsedAndTheOtherKeptAndSaidOnce)
{
    const QByteArray older = R"({"language": "fr"})";
    const QByteArray newer = R"({"apiKeys": {"groq": "gsk-1"}, "provider": "groq"})";
    const QString aside = Config::configURL() + ".old-location";
    for (const bool oldPlaceIsNewer : {true, false}) {
        SCOPED_TRACE(oldPlaceIsNewer ? "the old place is newer" : "the new place is newer");
        QDir(Paths::configFolder()).removeRecursively();
        ASSERT_WRITE(Paths::legacyConfigFile(), oldPlaceIsNewer ? newer : older, 0600);
        ASSERT_WRITE(Config::configURL(), oldPlaceIsNewer ? older : newer, 0600);
        setAge(oldPlaceIsNewer ? Config::configURL() : Paths::legacyConfigFile(), 3600);

        const QStringList notes = Config::migrateLegacyDataIfNeeded();

        EXPECT_EQ(test::readFile(Config::configURL()), newer);
        EXPECT_EQ(test::readFile(aside), older);
        EXPECT_FALSE(ConfigFile::entryExists(Paths::legacyConfigFile()));
        const QString used = oldPlaceIsNewer ? "~/.local/share/Sayvane/config.json" : "~/.config/Sayvane/config.json";
        EXPECT_EQ(notes,
                  QStringList{"Two settings files were found; the newer one, from " + used
                              + ", is in use, and the other was kept as "
                                "~/.config/Sayvane/config.json.old-location"});
        EXPECT_TRUE(Config::migrateLegacyDataIfNeeded().isEmpty()) << "said once";
    }
}

TEST(ConfigMigration, AMovedRelativeLinkStillLeadsToTheSameFile)
{
    // Settings kept in a dotfiles folder, linked into the old place.
    const QString dotfiles = test::TestHome::current()->path() + "/dotfiles/sayvane.json";
    ASSERT_WRITE(dotfiles, R"({"language": "pt"})", 0600);
    QDir().mkpath(Paths::appFolder());
    const QString relative = QDir(Paths::appFolder()).relativeFilePath(dotfiles);
    ASSERT_TRUE(relative.startsWith("../"));
    ASSERT_TRUE(QFile::link(relative, Paths::legacyConfigFile()));

    EXPECT_TRUE(Config::migrateLegacyDataIfNeeded().isEmpty());

    const QFileInfo moved(Config::configURL());
    ASSERT_TRUE(moved.isSymLink());
    EXPECT_EQ(moved.canonicalFilePath(), QFileInfo(dotfiles).canonicalFilePath());
    char written[4096] = {};
    ASSERT_GT(::readlink(QFile::encodeName(Config::configURL()).constData(), written, sizeof written - 1), 0);
    EXPECT_EQ(QDir(Paths::configFolder()).relativeFilePath(dotfiles), QString::fromLocal8Bit(written))
        << "still relative, so the folder that holds both can move";
    EXPECT_EQ(Config::fromJson(test::readFile(Config::configURL()))->language, "pt");
    EXPECT_FALSE(ConfigFile::entryExists(Paths::legacyConfigFile()));
    EXPECT_EQ(test::readFile(dotfiles), R"({"language": "pt"})");
}

// Where no link can be made in the new place, the settings are copied there
// and the user is told that the linked file no longer follows.
TEST(ConfigMigration, ALinkThatCannotBeMadeAgainIsCopiedWithANotice)
{
    // A linked file far down its own folders, and a config folder deep
    // enough that the way from it to that file is longer than a link may
    // hold, while the way from the old place still fits.
    QString linked = "dotfiles";
    for (int i = 0; i < 15; ++i)
        linked += "/" + QString(250, QLatin1Char('n'));
    linked += "/sayvane.json";
    QString deep = test::TestHome::current()->path() + "/deep";
    for (int i = 0; i < 120; ++i)
        deep += "/d";
    test::ScopedEnv configHome("XDG_CONFIG_HOME", QFile::encodeName(deep));
    const QString target = test::TestHome::current()->path() + "/" + linked;
    ASSERT_WRITE(target, R"({"language": "pt"})", 0600);
    QDir().mkpath(Paths::appFolder());
    ASSERT_TRUE(QFile::link(QDir(Paths::appFolder()).relativeFilePath(target), Paths::legacyConfigFile()));
    ASSERT_GE(QDir(Paths::configFolder()).relativeFilePath(target).size(), PATH_MAX);

    const QStringList notes = Config::migrateLegacyDataIfNeeded();

    EXPECT_FALSE(QFileInfo(Config::configURL()).isSymLink());
    EXPECT_EQ(test::readFile(Config::configURL()), R"({"language": "pt"})");
    EXPECT_EQ(test::fileMode(Config::configURL()), 0600);
    EXPECT_FALSE(ConfigFile::entryExists(Paths::legacyConfigFile()));
    EXPECT_EQ(test::readFile(target), R"({"language": "pt"})") << "the linked file stays as it was";
    const QString copy = "~/deep" + QString("/d").repeated(120) + "/Sayvane/config.json";
    EXPECT_EQ(notes,
              QStringList{"Your settings file was a link to ~/" + linked
                          + ", which could not be made again in the new place; its settings were copied to " + copy
                          + ", so changes no longer reach ~/" + linked});
    EXPECT_TRUE(Config::migrateLegacyDataIfNeeded().isEmpty()) << "said once";
}
