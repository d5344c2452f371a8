#include "config/Config.h"
#include "core/Paths.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#define ASSERT_WRITE(...) ASSERT_TRUE(sayvane::test::writeFile(__VA_ARGS__))

#include <sys/stat.h>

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

TEST(Config, EmptyObjectDecodesToTheDefaults)
{
    EXPECT_EQ(Config::fromJson("{}"), Config::defaults());
}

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

TEST(Config, AnyBadValueFailsTheWholeRead)
{
    const char* const bad[] = {
        R"({"hotkey": "leftOption", "apiKeys": {"openai": "sk"}})",
        R"({"serverPort": 8698.5})",
        R"({"serverPort": "8698"})",
        R"({"playSoundCues": 1})",
        R"({"provider": "azure"})",
        R"({"apiKeys": {"openai": 5}})",
        R"({"apiKeys": []})",
        R"({"language": 3})",
        R"({"keepMicrophoneReady": "yes"})",
        R"({"keepListeningSeconds": "0.5"})",
        R"([])",
        R"({"language": "en")",
        "",
        // Values out of their range count as wrong as a wrong type.
        R"({"serverPort": 0})",
        R"({"serverPort": 70000})",
        R"({"serverPort": -8698})",
        R"({"minHoldSeconds": -0.25})",
        R"({"maxDictationSeconds": 1e300})",
        R"({"maxDictationSeconds": 86400.5})",
        R"({"maxDictationSeconds": -1})",
        R"({"idleUnloadMinutes": -5})",
        R"({"engineThreads": -1})",
        R"({"engineThreads": 257})",
        R"({"fasterShortDictations": "on"})",
        R"({"idleUnloadMinutes": 1e18})",
    };
    for (const char* json : bad)
        EXPECT_FALSE(Config::fromJson(json)) << json;

    QString problem;
    EXPECT_FALSE(Config::fromJson(R"({"serverPort": 70000, "apiKeys": {"openai": "sk-x"}})", &problem));
    EXPECT_EQ(problem, "unusable serverPort");

    // The edges of each range are fine.
    const auto edges = Config::fromJson(R"({"serverPort": 65535, "minHoldSeconds": 0, "maxDictationSeconds": 86400,
        "idleUnloadMinutes": 0})");
    ASSERT_TRUE(edges);
    EXPECT_EQ(edges->serverPort, 65535);
    EXPECT_TRUE(Config::fromJson(R"({"serverPort": 1})"));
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
    const QByteArray json = c.toJson();

    const QJsonObject o = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(o.keys(), (QStringList{"activationMode", "addSpaceAfterDictation", "apiKeys", "apiModelOverride",
                                     "checkForUpdates", "customBaseURL", "customVocabulary", "engineThreads",
                                     "fasterShortDictations", "hotkey",
                                     "idleUnloadMinutes", "inputSource", "keepListeningSeconds",
                                     "keepMicrophoneReady", "language", "maxDictationSeconds",
                                     "minHoldSeconds", "modelPath", "playSoundCues", "provider",
                                     "removeFillerWords", "serverPort", "whisperServerPath"}));
    // Members appear in the text in sorted order, one per line.
    EXPECT_LT(json.indexOf("\"activationMode\""), json.indexOf("\"apiKeys\""));
    EXPECT_LT(json.indexOf("\"custom\""), json.indexOf("\"openai\""));
    EXPECT_LT(json.indexOf("\"serverPort\""), json.indexOf("\"whisperServerPath\""));
    EXPECT_TRUE(json.contains("\n    \"hotkey\": \"rightOption\",\n"));
    EXPECT_TRUE(json.contains("\"maxDictationSeconds\": 180,"));
    EXPECT_TRUE(json.contains("\"minHoldSeconds\": 0.25,"));
    EXPECT_EQ(Config::fromJson(json), c);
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

    // With a file in both places the new one wins and the old one stays.
    ASSERT_WRITE(Paths::legacyConfigFile(), R"({"language": "fr"})");
    Config::migrateLegacyDataIfNeeded();
    EXPECT_EQ(test::readFile(Config::configURL()), original);
    EXPECT_EQ(test::readFile(Paths::legacyConfigFile()), R"({"language": "fr"})");
}

TEST(ConfigMigration, KeepsAMovedFolderWhoseConfigDoesNotDecode)
{
    ASSERT_WRITE(Paths::legacyAppFolder() + "/config.json", "not json");
    Config::migrateLegacyDataIfNeeded();
    EXPECT_FALSE(QFileInfo::exists(Paths::legacyAppFolder()));
    EXPECT_EQ(test::readFile(Config::configURL()), "not json");  // moved, not rewritten
}
