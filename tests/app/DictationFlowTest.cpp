#include "AppShellFixture.h"

#include <QMenu>

#include "core/PlatformTexts.h"
#include "core/RecentWindows.h"
#include "models/ModelChoice.h"
#include "models/ModelDownloader.h"
#include "models/WhisperModel.h"
#include "support/TestFiles.h"
#include "support/http/LocalHttpServer.h"
#include "support/http/StallingServer.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

using namespace std::chrono_literals;

namespace sayvane::test {
namespace {

// The model the first launch fetches on this computer.
const WhisperModel& firstModelHere()
{
    const Config config = Config::defaults();
    return ModelChoice::firstModel(ModelChoice::Computer::here(config), config.language);
}

class DictationFlowTest : public AppShellTest {
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        Config c = Config::defaults();
        c.playSoundCues = true;
        writeConfig(c);
    }
};

TEST_F(DictationFlowTest, AHeldKeyRecordsTranscribesInsertsAndLogs)
{
    launch();
    pressKey();
    EXPECT_TRUE(dictation().isDictating());
    EXPECT_TRUE(recorder->recording);
    EXPECT_TRUE(pillVisible());
    EXPECT_EQ(pillText(), QStringLiteral("Listening…"));
    EXPECT_TRUE(tray().iconShowsRecording());
    EXPECT_TRUE(hotkey().escapeEnabled);
    EXPECT_EQ(sounds, QStringList{QStringLiteral("Pop")});

    clock.advance(1000ms);
    releaseKey();
    EXPECT_FALSE(dictation().isDictating());
    EXPECT_FALSE(tray().iconShowsRecording());
    EXPECT_FALSE(hotkey().escapeEnabled);
    EXPECT_EQ(sounds.last(), QStringLiteral("Tink"));
    EXPECT_EQ(pillText(), QStringLiteral("Transcribing…"));
    ASSERT_EQ(engine->requests.size(), 1u);
    EXPECT_EQ(engine->requests[0].first.size(), 16000u);

    clock.advance(800ms);
    engine->requests[0].second({std::nullopt, QStringLiteral("Hello wörld, this is Sayvane.")});
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("Hello wörld, this is Sayvane.")});
    EXPECT_EQ(historyTexts(), inserted());
    EXPECT_EQ(pillText(), QStringLiteral("Inserted ✓"));
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("dictation: ")),
              QStringList{QStringLiteral("dictation: 1.0s audio → 29 chars in 0.8s")});
    clock.advance(1500ms);
    EXPECT_FALSE(pillVisible());
}

TEST_F(DictationFlowTest, TheWaitFromReleaseToTextIsLoggedWithTheEnginesPart)
{
    launch();
    pressKey();
    clock.advance(1000ms);
    releaseKey();
    clock.advance(800ms);
    ASSERT_EQ(engine->requests.size(), 1u);
    EngineControl::Result timed{std::nullopt, QStringLiteral("Timed.")};
    timed.engineMs = 650;
    engine->requests[0].second(timed);
    // A retry, or an engine that does not say its time: only the whole wait.
    pressKey();
    clock.advance(1000ms);
    releaseKey();
    clock.advance(300ms);
    ASSERT_EQ(engine->requests.size(), 2u);
    engine->requests[1].second({std::nullopt, QStringLiteral("Untimed.")});
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("waited: ")),
              (QStringList{QStringLiteral("waited: release to text 800 ms (engine 650 ms, Sayvane 150 ms)"),
                           QStringLiteral("waited: release to text 300 ms")}));
}

TEST_F(DictationFlowTest, RecordingsAreRejectedInOrder)
{
    struct Case {
        const char* name;
        int heldMs;
        size_t samples;
        float peak;
        bool sent;
        const char* alert;      // or null
        const char* transient;  // pill text left, or null when hidden
    };
    const Case cases[] = {
        {"tap shorter than minHoldSeconds", 200, 16000, 0.2f, false, nullptr, nullptr},
        {"held exactly minHoldSeconds", 250, 16000, 0.2f, true, nullptr, "Transcribing…"},
        {"short tap of digital silence: the hold test comes first", 200, 16000, 0.0f, false, nullptr, nullptr},
        {"fewer than 4800 samples", 1000, 4799, 0.2f, false, nullptr, "Too short to transcribe"},
        {"few samples of digital silence: the count comes first", 1000, 100, 0.0f, false, nullptr,
         "Too short to transcribe"},
        {"exactly 4800 samples", 1000, 4800, 0.2f, true, nullptr, "Transcribing…"},
        {"digital silence", 1000, 16000, 0.0f, false, "Sayvane can't hear anything", nullptr},
        {"quiet recording", 1000, 16000, 0.0149f, false, nullptr, "Didn't hear anything"},
        {"just loud enough", 1000, 16000, 0.015f, true, nullptr, "Transcribing…"},
    };
    launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine->requests.clear();
        alerts.clear();
        sounds.clear();
        recorder->samples.assign(c.samples, c.peak);
        recorder->peak = c.peak;
        dictate(c.heldMs);
        EXPECT_EQ(engine->requests.size(), c.sent ? 1u : 0u);
        EXPECT_EQ(sounds, (QStringList{QStringLiteral("Pop"), QStringLiteral("Tink")}));
        if (c.alert) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].message, QString::fromUtf8(c.alert));
            EXPECT_EQ(alerts[0].informative, PlatformTexts::silentMicrophone());
        } else {
            EXPECT_TRUE(alerts.empty());
        }
        if (c.transient) {
            EXPECT_TRUE(pillVisible());
            EXPECT_EQ(pillText(), QString::fromUtf8(c.transient));
        } else {
            EXPECT_FALSE(pillVisible());
        }
        EXPECT_FALSE(tray().iconShowsRecording());
        indicator().hide();
    }
    EXPECT_TRUE(logLinesStartingWith(QStringLiteral("dictation: ")).isEmpty());
}

TEST_F(DictationFlowTest, ToggleModeSkipsTheHoldTestAndStopsAtTheCap)
{
    Config c = Config::defaults();
    c.activationMode = ActivationMode::toggle;
    c.maxDictationSeconds = 180;
    writeConfig(c);
    launch();

    // Two presses 0.1 s apart: no hold test, but only 1600 samples.
    recorder->samples.assign(1600, 0.2f);
    pressKey();
    releaseKey();
    EXPECT_TRUE(dictation().isDictating()) << "a release does nothing in toggle mode";
    EXPECT_EQ(pillText(), QStringLiteral("Press again to stop"));
    clock.advance(100ms);
    pressKey();
    releaseKey();
    EXPECT_FALSE(dictation().isDictating());
    EXPECT_TRUE(engine->requests.empty());
    EXPECT_EQ(pillText(), QStringLiteral("Too short to transcribe"));

    // A long one ends by itself at the cap.
    recorder->samples.assign(16000, 0.2f);
    pressKey();
    releaseKey();
    clock.advance(179999ms);
    EXPECT_TRUE(dictation().isDictating());
    clock.advance(1ms);
    EXPECT_FALSE(dictation().isDictating());
    EXPECT_EQ(engine->requests.size(), 1u);
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("dictation: ")),
              QStringList{QStringLiteral("dictation: auto-stopped at 180s cap")});

    // A dictation finished by hand leaves no armed cap behind.
    pressKey();
    releaseKey();
    clock.advance(1s);
    pressKey();
    releaseKey();
    EXPECT_FALSE(dictation().isDictating());
    clock.advance(200s);
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("dictation: auto")).size(), 1);
}

TEST_F(DictationFlowTest, HoldModeHasNoCap)
{
    launch();
    pressKey();
    clock.advance(600s);
    EXPECT_TRUE(dictation().isDictating());
}

TEST_F(DictationFlowTest, ATranscriberThatIsNotReadyBeepsAndRecordsNothing)
{
    launch();
    engine->setState(EngineControl::State::failed);
    pressKey();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(recorder->starts, 0);
    EXPECT_EQ(windows().settingsWindow(), nullptr) << "the local engine only beeps";

    Config c = config();
    c.provider = TranscriptionProvider::groq;
    c.apiKeys[QStringLiteral("groq")] = QString();
    c.apiKeys[QStringLiteral("openai")] = QStringLiteral("sk-not-this-one");
    store().setConfig(c);
    releaseKey();
    pressKey();
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(recorder->starts, 0);
    ASSERT_NE(windows().settingsWindow(), nullptr);
    EXPECT_TRUE(windows().settingsWindow()->isVisible());
    EXPECT_TRUE(sounds.isEmpty()) << "the beep is not a cue";

    // A key of one space counts as present.
    c.apiKeys[QStringLiteral("groq")] = QStringLiteral(" ");
    store().setConfig(c);
    releaseKey();
    pressKey();
    EXPECT_TRUE(dictation().isDictating());
}

TEST_F(DictationFlowTest, AnEngineStartingAgainAfterACrashTakesTheDictation)
{
    launch();
    engine->setState(EngineControl::State::failed);
    engine->restarting = true;
    pressKey();
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(dictation().isDictating());
    clock.advance(2s);
    releaseKey();
    ASSERT_EQ(engine->requests.size(), 1u) << "the request waits for the engine, not the key";
}

// Never silent: every reason a press cannot start a dictation is said on the
// pill, and the tray's status line names it and opens the Settings section
// that mends it.
TEST_F(DictationFlowTest, EveryReasonADictationCannotStartIsSaidAndLeadsToItsSettings)
{
    StallingServer repository;
    repository.length = 1000;
    repository.sent = 420;
    ASSERT_TRUE(repository.listen());
    qputenv("SAYVANE_MODEL_REPOSITORY_URL", repository.repositoryUrl());
    const QString server = QStandardPaths::findExecutable(QStringLiteral("true"));
    const QString model = TestHome::current()->path() + QStringLiteral("/model.bin");
    struct Case {
        const char* name;
        std::function<void(Config&)> setup;
        QString engineMessage;
        QString pill;
        QString menu;
        SettingsSection section;
        bool opensSettings;
    };
    const Case cases[] = {
        {"no whisper-server",
         [](Config& c) { c.whisperServerPath = QStringLiteral("/nonexistent/whisper-server"); },
         {},
         "whisper-server not found",
         "Engine: whisper-server not found",
         SettingsSection::engine,
         false},
        {"no model, one downloading",
         [&](Config& c) { c.whisperServerPath = server; },
         {},
         "No model yet \u2014 downloading (42 %)",
         "Engine: no model yet",
         SettingsSection::model,
         false},
        {"the engine's own failure",
         [&](Config& c) {
             c.whisperServerPath = server;
             c.modelPath = model;
         },
         "whisper-server keeps crashing \u2014 see ~/log. Restart it.",
         "whisper-server keeps crashing \u2014 see ~/log", "Engine: whisper-server keeps crashing \u2014 see ~/log",
         SettingsSection::engine, false},
        {"no API key",
         [](Config& c) { c.provider = TranscriptionProvider::groq; },
         {},
         "Add your Groq API key",
         "Groq: add API key in Settings",
         SettingsSection::transcription,
         true},
    };
    ASSERT_TRUE(writeFile(model, {}));
    launch();
    const auto hideSettings = [this] {
        if (QWidget* settings = windows().settingsWindow())
            settings->hide();
        settingsSection.reset();
    };
    const QString first = firstModelHere().fileName;
    ASSERT_TRUE(waitUntil([&] { return downloader().progress().value(first) > 0.4; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config config = Config::defaults();
        c.setup(config);
        store().setConfig(config);
        engine->message = c.engineMessage;
        engine->setState(EngineControl::State::failed);
        hideSettings();
        beeps = 0;

        pressKey();
        releaseKey();
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(recorder->starts, 0);
        EXPECT_TRUE(pillVisible());
        EXPECT_EQ(pillText(), c.pill);
        const bool opened = windows().settingsWindow() && windows().settingsWindow()->isVisible();
        EXPECT_EQ(opened, c.opensSettings);
        if (c.opensSettings) {
            EXPECT_EQ(windows().settingsSection(), c.section);
        }

        QAction* status = tray().statusMenuItem();
        EXPECT_EQ(status->text(), c.menu);
        EXPECT_TRUE(status->isEnabled());
        hideSettings();
        status->trigger();
        ASSERT_NE(windows().settingsWindow(), nullptr);
        EXPECT_TRUE(windows().settingsWindow()->isVisible());
        EXPECT_EQ(windows().settingsSection(), c.section);
        indicator().hide();
    }
}

TEST_F(DictationFlowTest, AnIdleEngineIsWokenByTheKeyPress)
{
    launch();
    engine->setState(EngineControl::State::idle);
    const int starts = engine->starts;
    pressKey();
    EXPECT_EQ(engine->starts, starts + 1);
    EXPECT_TRUE(dictation().isDictating());
}

TEST_F(DictationFlowTest, ARecorderThatCannotStartIsReported)
{
    launch();
    recorder->startError = Error::sayvane(1, QStringLiteral("No audio input device available."));
    pressKey();
    EXPECT_FALSE(dictation().isDictating());
    EXPECT_FALSE(pillVisible());
    EXPECT_TRUE(sounds.isEmpty());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Could not start recording"));
    EXPECT_EQ(alerts[0].informative, QStringLiteral("No audio input device available."));
    EXPECT_TRUE(
        logLines().contains(QStringLiteral("audio: recording failed to start — No audio input device available.")));
}

TEST_F(DictationFlowTest, CompletionsFailEmptyOrFillerOnly)
{
    Config c = Config::defaults();
    c.removeFillerWords = true;
    writeConfig(c);
    launch();
    recorder->samples.assign(16000, 0.2f);
    dictate();
    clock.advance(400ms);
    engine->requests.back().second({Error::sayvane(12, QStringLiteral("whisper-server answered 500")), {}});
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Transcription failed"));
    EXPECT_EQ(alerts[0].informative, QStringLiteral("whisper-server answered 500"));
    EXPECT_FALSE(pillVisible());

    // An empty transcript, and one of fillers only, say so.
    dictate();
    clock.advance(400ms);
    engine->requests.back().second({std::nullopt, QString()});
    EXPECT_TRUE(pillVisible());
    EXPECT_EQ(pillText(), QStringLiteral("Didn't catch that"));

    dictate();
    engine->requests.back().second({std::nullopt, QStringLiteral("Um, uh.")});
    EXPECT_EQ(pillText(), QStringLiteral("Didn't catch that"));

    EXPECT_TRUE(inserted().isEmpty());
    EXPECT_TRUE(historyTexts().isEmpty());
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("dictation: ")),
              (QStringList{QStringLiteral("dictation: failed after 0.4s — whisper-server answered 500"),
                           QStringLiteral("dictation: 1.0s audio → empty in 0.4s")}));
}

TEST_F(DictationFlowTest, FillerRemovalFollowsTheDictationLanguage)
{
    Config c = Config::defaults();
    c.removeFillerWords = true;
    c.language = QStringLiteral("de");
    writeConfig(c);
    launch();
    dictate();
    engine->requests.back().second({std::nullopt, QStringLiteral("Er sagt, er kommt um 8 Uhr.")});
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("Er sagt, er kommt um 8 Uhr.")});
}

// A chat service on this computer that answers with the user's text, its
// first letter in capitals and a full stop, after `delayMs`.
void serveCleanUp(LocalHttpServer& server, int delayMs = 0)
{
    server.route("POST", "/v1/chat/completions", [delayMs](const HttpRequest& request) {
        const QJsonArray messages = QJsonDocument::fromJson(request.body).object().value("messages").toArray();
        QString text = messages.last().toObject().value("content").toString();
        text = text.left(1).toUpper() + text.mid(1) + '.';
        const QJsonObject message{{"role", "assistant"}, {"content", text}};
        HttpResponse response = HttpResponse::json(
            QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", message}}}}}).toJson());
        response.delayMs = delayMs;
        return response;
    });
}

TEST_F(DictationFlowTest, TheTextIsCleanedThenReplacedThenCleanedUpBeforeItIsPasted)
{
    LocalHttpServer chat;
    ASSERT_TRUE(chat.listen());
    serveCleanUp(chat);
    Config c = Config::defaults();
    c.removeFillerWords = true;
    c.replacements = {{"orvanel", "Orvanel", ""}, {"gruss", "Gruß", "de"}};
    c.spokenPunctuation = true;
    c.cleanupEnabled = true;
    c.cleanupURL = chat.baseUrl() + "/v1";
    writeConfig(c);
    launch();
    dictate();
    engine->requests.back().second({std::nullopt, QStringLiteral("um, ask orvanel comma gruss")});
    ASSERT_TRUE(waitUntil([&] { return !inserted().isEmpty(); }));
    ASSERT_EQ(chat.requestCount(), 1);
    EXPECT_TRUE(QJsonDocument::fromJson(chat.requests()[0].body).toJson().contains("\"Ask Orvanel, gruss\""));
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("Ask Orvanel, gruss.")});
    EXPECT_EQ(pillText(), QStringLiteral("Inserted ✓"));
    // Each step by its name and lengths; the words never reach the log.
    const QStringList lines = logLinesStartingWith(QStringLiteral("dictation: "));
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("dictation: replacements 23 → 18 chars"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("dictation: clean-up 18 → 19 chars in "))) << lines[2].toStdString();
    EXPECT_FALSE(logLines().join(' ').contains(QStringLiteral("rvanel")));
}

TEST_F(DictationFlowTest, ATextTheReplacementsLeaveEmptyIsNotPastedAndThePillSaysSo)
{
    Config c = Config::defaults();
    c.replacements = {{"testing", "", ""}};
    writeConfig(c);
    launch();
    dictate();
    engine->requests.back().second({std::nullopt, QStringLiteral("Testing  testing")});
    EXPECT_TRUE(inserted().isEmpty());
    EXPECT_EQ(pillText(), QStringLiteral("Didn't catch that"));
    EXPECT_TRUE(historyTexts().isEmpty());
}

TEST_F(DictationFlowTest, ACleanUpPastItsDeadlinePastesTheTextAsSpokenAndSaysSo)
{
    LocalHttpServer chat;
    ASSERT_TRUE(chat.listen());
    serveCleanUp(chat, 1500);
    Config c = Config::defaults();
    c.cleanupEnabled = true;
    c.cleanupURL = chat.baseUrl() + "/v1";
    writeConfig(c);
    launch();
    dictate();
    engine->requests.back().second({std::nullopt, QStringLiteral("hello world")});
    ASSERT_TRUE(chat.waitForRequests(1));
    EXPECT_TRUE(inserted().isEmpty()) << "the text waits for the clean-up";
    clock.advance(2900ms);
    EXPECT_TRUE(inserted().isEmpty());
    clock.advance(200ms);
    ASSERT_TRUE(waitUntil([&] { return !inserted().isEmpty(); }, 1000));
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("hello world")});
    EXPECT_EQ(pillText(), QStringLiteral("Clean-up took too long — pasted as spoken"));
}

TEST_F(DictationFlowTest, EachWindowGetsTheTextItsProfileAsksFor)
{
    Config c = Config::defaults();
    c.replacements = {{"vmx", "VMX", ""}};
    c.addSpaceAfterDictation = true;
    AppProfile plain;
    plain.name = "Plain";
    plain.windowClasses = {"notes"};
    plain.replacements = false;
    c.profiles.prepend(plain);
    writeConfig(c);
    launch();
    const auto dictateInto = [&](const QString& windowClass) {
        platform.input->focus.windowClass = windowClass;
        dictate();
        engine->requests.back().second({std::nullopt, QStringLiteral("vmx works.")});
        clock.advance(std::chrono::seconds(11));
    };
    dictateInto(QStringLiteral("notes/Notes"));
    dictateInto(QStringLiteral("xterm/XTerm"));
    dictateInto(QStringLiteral("kate/kate"));
    dictateInto(QString());
    EXPECT_EQ(inserted(),
              (QStringList{QStringLiteral("vmx works. "), QStringLiteral("VMX works."), QStringLiteral("VMX works. "),
                           QStringLiteral("VMX works. ")}));
}

// The window focused at the press chooses the profile: the engine is asked
// for its language and custom words, and a window without a profile gets
// the general ones.
TEST_F(DictationFlowTest, TheEngineIsAskedForTheLanguageAndWordsOfTheWindowsProfile)
{
    Config c = Config::defaults();
    c.language = "en";
    c.customVocabulary = "Sayvane";
    AppProfile mail;
    mail.name = "Mail";
    mail.windowClasses = {"thunderbird"};
    mail.language = "pt";
    mail.customVocabulary = "Ana, Orvanel";
    AppProfile chat;
    chat.name = "Chat";
    chat.windowClasses = {"chat"};
    chat.language = "de";
    c.profiles = {mail, chat};
    writeConfig(c);
    launch();
    const auto dictateInto = [&](const QString& windowClass) {
        platform.input->focus.windowClass = windowClass;
        pressKey();
        // Where the focus goes while speaking does not matter.
        platform.input->focus.windowClass = QStringLiteral("chat/Chat");
        clock.advance(1s);
        releaseKey();
        engine->requests.back().second({std::nullopt, QStringLiteral("hello")});
        clock.advance(11s);
    };
    dictateInto(QStringLiteral("Mail/thunderbird"));
    dictateInto(QStringLiteral("chat/Chat"));
    dictateInto(QStringLiteral("kate/kate"));
    dictateInto(QString());
    EXPECT_EQ(engine->asked,
              (std::vector<TranscriptionRequest>{
                  {"pt", "Ana, Orvanel", {}}, {"de", "Sayvane", {}}, {"en", "Sayvane", {}}, {"en", "Sayvane", {}}}));
    // Settings offers the windows spoken into, newest first.
    EXPECT_EQ(
        RecentWindows::all().mid(0, 3),
        (QStringList{QStringLiteral("kate/kate"), QStringLiteral("chat/Chat"), QStringLiteral("Mail/thunderbird")}));

    // A remote service is asked the same way.
    setConfig([](Config& config) {
        config.provider = TranscriptionProvider::groq;
        config.setApiKey(QStringLiteral("gsk-key"));
    });
    dictateInto(QStringLiteral("Mail/thunderbird"));
    ASSERT_EQ(engine->asked.size(), 5u);
    EXPECT_EQ(engine->asked.back(), (TranscriptionRequest{"pt", "Ana, Orvanel", {}}));
}

// A typer that records what it is given and finishes at once.
class FinishingTyper final : public TextTyper {
public:
    BackendInfo backendInfo() const override { return {QStringLiteral("finishing"), {}}; }
    void type(const QString& text, Done done) override
    {
        texts << text;
        done({TextTyper::Result::End::finished, text.size(), text.size()});
    }
    QStringList texts;
};

// A profile's text is pasted, left on the clipboard without the paste keys,
// or typed, whatever the general choice between pasting and typing.
TEST_F(DictationFlowTest, AProfilePastesCopiesOnlyOrTypesItsText)
{
    auto typing = std::make_shared<FinishingTyper>();
    typer = typing;
    Config c = Config::defaults();
    const auto profile = [](const QString& windowClass, AppProfile::Output output) {
        AppProfile p;
        p.name = windowClass;
        p.windowClasses = {windowClass};
        p.output = output;
        return p;
    };
    c.profiles = {profile("notes", AppProfile::Output::copyOnly), profile("form", AppProfile::Output::type),
                  profile("editor", AppProfile::Output::paste)};
    writeConfig(c);
    launch();
    platform.input->focus.exists = true;
    const auto dictateInto = [&](const QString& windowClass, const QString& text) {
        platform.input->focus.windowClass = windowClass;
        dictate();
        engine->requests.back().second({std::nullopt, text});
    };

    dictateInto(QStringLiteral("notes"), QStringLiteral("kept for later"));
    EXPECT_EQ(inserted(), QStringList{"kept for later"});
    EXPECT_TRUE(platform.input->chords.isEmpty()) << "no paste keys";
    EXPECT_EQ(pillText(), QStringLiteral("Copied to clipboard"));
    EXPECT_EQ(historyTexts(), QStringList{"kept for later"});
    clock.advance(11s);
    EXPECT_EQ(platform.clipboard->text(Clipboard::Selection::clipboard), QStringLiteral("kept for later"))
        << "the text stays on the clipboard";

    dictateInto(QStringLiteral("form"), QStringLiteral("typed in"));
    EXPECT_EQ(typing->texts, QStringList{"typed in"});
    EXPECT_EQ(inserted(), QStringList{"kept for later"}) << "typing leaves the clipboard alone";
    EXPECT_EQ(pillText(), QStringLiteral("Inserted ✓"));
    clock.advance(11s);

    // Typing is the general choice; a profile that pastes pastes.
    setConfig([](Config& config) { config.typeText = true; });
    dictateInto(QStringLiteral("editor"), QStringLiteral("pasted"));
    EXPECT_EQ(inserted(), (QStringList{"kept for later", "pasted"}));
    EXPECT_EQ(platform.input->chords.size(), 1);
    clock.advance(11s);
    dictateInto(QStringLiteral("kate"), QStringLiteral("as in general"));
    EXPECT_EQ(typing->texts, (QStringList{"typed in", "as in general"}));
}

TEST_F(DictationFlowTest, ASpaceAfterEachDictationWhenAskedFor)
{
    Config c = Config::defaults();
    c.addSpaceAfterDictation = true;
    writeConfig(c);
    launch();
    // Each paste is let finish (the doubles report no read, so the
    // injector's own limit ends it) before the next one.
    const auto dictateText = [&](const QString& text) {
        dictate();
        engine->requests.back().second({std::nullopt, text});
        clock.advance(std::chrono::seconds(11));
    };
    dictateText(QStringLiteral("One."));
    dictateText(QStringLiteral("Two."));
    EXPECT_EQ(inserted(), (QStringList{QStringLiteral("One. "), QStringLiteral("Two. ")}));
    EXPECT_EQ(historyTexts().first(), QStringLiteral("Two.")) << "the history keeps the words";
    setConfig([](Config& c) { c.addSpaceAfterDictation = false; });
    dictateText(QStringLiteral("Three."));
    EXPECT_EQ(inserted().last(), QStringLiteral("Three."));
}

TEST_F(DictationFlowTest, AChosenMicrophoneThatIsGoneFallsBackWithOneNotice)
{
    Config c = Config::defaults();
    c.inputSource = QStringLiteral("usb-headset");
    writeConfig(c);
    launch();
    recorder->preferredMissing = true;
    dictate();
    EXPECT_EQ(recorder->preferred, QStringLiteral("usb-headset"));
    EXPECT_EQ(engine->requests.size(), 1u) << "recorded from the default";
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Recording from the default microphone"));
    EXPECT_TRUE(alerts[0].informative.contains(QStringLiteral("usb-headset")));

    dictate();
    EXPECT_EQ(alerts.size(), 1u) << "said once while it stays away";
    recorder->preferredMissing = false;
    dictate();
    recorder->preferredMissing = true;
    dictate();
    EXPECT_EQ(alerts.size(), 2u) << "gone again: said again";
}

TEST_F(DictationFlowTest, NoFocusedFieldLeavesTheTextOnTheClipboard)
{
    launch();
    platform.input->focus.exists = false;
    dictate();
    engine->requests.back().second({std::nullopt, QStringLiteral("hello")});
    EXPECT_EQ(pillText(), QStringLiteral("No text field — copied to clipboard"));
    EXPECT_EQ(historyTexts(), QStringList{QStringLiteral("hello")});
}

TEST_F(DictationFlowTest, AKeyUsedAsAModifierDropsTheHoldWithoutAWord)
{
    launch();
    pressKey();
    clock.advance(200ms);
    feed(16, true);  // AltGr+Q
    feed(16, false);
    clock.advance(1s);
    releaseKey();
    EXPECT_FALSE(dictation().isDictating());
    EXPECT_FALSE(recorder->recording);
    EXPECT_FALSE(pillVisible());
    EXPECT_FALSE(tray().iconShowsRecording());
    EXPECT_FALSE(hotkey().escapeEnabled);
    EXPECT_TRUE(engine->requests.empty());
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(sounds, QStringList{QStringLiteral("Pop")});

    dictate();
    EXPECT_EQ(engine->requests.size(), 1u) << "a plain hold still dictates";
}

TEST_F(DictationFlowTest, ThePillSaysTheKeyReasonWhenAHeldModifierKeepsThePasteFromGoingOut)
{
    launch();
    platform.input->modifierHeld = true;
    dictate();
    engine->requests.back().second({std::nullopt, QStringLiteral("held")});
    EXPECT_EQ(pillText(), QStringLiteral("Transcribing…"));
    clock.advance(TextInjector::kModifierWaitLimit + TextInjector::kModifierPoll);
    EXPECT_EQ(pillText(), QStringLiteral("A key was still held — text copied to the clipboard"));
    EXPECT_TRUE(platform.input->chords.isEmpty());
}

// The window in front when the dictation ended is where its text goes.
TEST_F(DictationFlowTest, ATextWhoseWindowIsNoLongerInFrontIsOnlyCopiedAndSaidSo)
{
    launch();
    platform.clipboard->writeElsewhere(ClipboardSnapshot::ofText(QStringLiteral("mine")));
    platform.input->focus.window = QStringLiteral("editor");
    dictate();
    platform.input->focus.window = QStringLiteral("browser");
    engine->requests.back().second({std::nullopt, QStringLiteral("spoken into the editor")});
    EXPECT_TRUE(platform.input->chords.isEmpty());
    EXPECT_EQ(platform.clipboard->text(), QStringLiteral("spoken into the editor"));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message,
              QStringLiteral("Your text is on the clipboard — the window you dictated into is no longer in front"));
    EXPECT_EQ(pillText(), QStringLiteral("Copied to clipboard — the window changed"));
    tray().aboutToShow();
    EXPECT_EQ(tray().historyMenu()->actions().first()->text(),
              QStringLiteral("spoken into the editor — not pasted: the window changed"));

    // Back in front: the next one is pasted.
    platform.input->focus.window = QStringLiteral("editor");
    dictate();
    engine->requests.back().second({std::nullopt, QStringLiteral("again")});
    EXPECT_EQ(platform.input->chords.size(), 1);
    EXPECT_EQ(pillText(), QStringLiteral("Inserted ✓"));
}

// Sentence after sentence: the user's clipboard comes back once, after the
// last text, not between two of them.
TEST_F(DictationFlowTest, TheUsersClipboardComesBackOnceAfterTheLastTextOfARun)
{
    launch();
    platform.clipboard->writeElsewhere(ClipboardSnapshot::ofText(QStringLiteral("mine")));
    dictate();
    pressKey();  // the next one, while the first is transcribed
    engine->requests.back().second({std::nullopt, QStringLiteral("first")});
    platform.clipboard->readByTarget();
    clock.advance(3s);
    EXPECT_EQ(platform.clipboard->text(), QStringLiteral("first")) << "another text is on its way";
    releaseKey();
    engine->requests.back().second({std::nullopt, QStringLiteral("second")});
    platform.clipboard->readByTarget();
    clock.advance(TextInjector::kRestoreDelay);
    EXPECT_EQ(platform.clipboard->writes, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(platform.clipboard->text(), QStringLiteral("mine"));
    EXPECT_EQ(platform.clipboard->restores, 1);

    // A next text that never comes holds the clipboard back for a while only.
    dictate();
    pressKey();
    engine->requests[2].second({std::nullopt, QStringLiteral("third")});
    platform.clipboard->readByTarget();
    clock.advance(TextInjector::kRestoreDelay + TextInjector::kMoreToComeLimit + 1s);
    EXPECT_EQ(platform.clipboard->text(), QStringLiteral("mine"));
}

TEST_F(DictationFlowTest, WhereThePasteKeysCannotGoOutTheUserIsToldOnceHowToEnableThem)
{
    launch();
    platform.input->canSend = false;
    for (const char* text : {"first", "second"}) {
        dictate();
        engine->requests.back().second({std::nullopt, QString::fromLatin1(text)});
        EXPECT_EQ(pillText(), QStringLiteral("Copied to clipboard — press Ctrl+V to paste"));
        EXPECT_EQ(platform.clipboard->text(), QString::fromLatin1(text));
    }
    ASSERT_EQ(alerts.size(), 1u) << "the same reason is told once";
    EXPECT_EQ(alerts[0].message, QStringLiteral("Sayvane could not paste the text"));
    EXPECT_EQ(alerts[0].informative, QStringLiteral("Install the paste keys"));
    EXPECT_TRUE(platform.input->chords.isEmpty());
}

// A paste chord would put in what another program copied. The history holds
// the text; the recording stays kept, as nothing else holds all of it.
TEST_F(DictationFlowTest, WithoutAClipboardNothingIsPastedAndThePillSaysWhereTheTextIs)
{
    launch();
    platform.clipboard->unavailableReason = QStringLiteral("no seat");
    platform.clipboard->writeElsewhere(ClipboardSnapshot::ofText(QStringLiteral("theirs")));
    dictate();
    engine->requests.back().second({std::nullopt, QStringLiteral("hello")});
    EXPECT_EQ(pillText(), QStringLiteral("No clipboard here \u2014 the text is in the tray menu"));
    EXPECT_TRUE(platform.input->chords.isEmpty());
    EXPECT_TRUE(platform.clipboard->writes.isEmpty());
    EXPECT_EQ(historyTexts(), QStringList{QStringLiteral("hello")});
    EXPECT_EQ(dictation().failedRecordings().size(), 1);
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("insert: no clipboard here (no seat)")).size(), 1);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(DictationFlowTest, TextsATenthOfASecondApartArePastedInOrderAndTheClipboardComesBack)
{
    launch();
    platform.clipboard->writeElsewhere(ClipboardSnapshot::ofText(QStringLiteral("mine")));
    dictate();
    dictate();
    ASSERT_EQ(engine->requests.size(), 2u);
    engine->requests[0].second({std::nullopt, QStringLiteral("first")});
    clock.advance(100ms);
    engine->requests[1].second({std::nullopt, QStringLiteral("second")});
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("first")});
    platform.clipboard->readByTarget();
    clock.advance(TextInjector::kReadSettle);
    EXPECT_EQ(inserted(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(platform.input->chords.size(), 2);
    platform.clipboard->readByTarget();
    clock.advance(TextInjector::kRestoreDelay);
    EXPECT_EQ(platform.clipboard->text(), QStringLiteral("mine"));
    EXPECT_EQ(historyTexts(), (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
}

// A type of the user's clipboard too large to keep is named to the user;
// the rest of the clipboard comes back.
TEST_F(DictationFlowTest, AClipboardTypeTooLargeToKeepIsToldOf)
{
    launch();
    ClipboardSnapshot mine = ClipboardSnapshot::ofText(QStringLiteral("caption"));
    mine.addTooLarge(QStringLiteral("image/png"));
    platform.clipboard->writeElsewhere(mine);
    dictate();
    ASSERT_EQ(engine->requests.size(), 1u);
    engine->requests[0].second({std::nullopt, QStringLiteral("words")});
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Your clipboard could not be kept"));
    EXPECT_TRUE(alerts[0].informative.contains(QStringLiteral("image/png"))) << alerts[0].informative.toStdString();
    platform.clipboard->readByTarget();
    clock.advance(TextInjector::kRestoreDelay);
    EXPECT_EQ(platform.clipboard->text(), QStringLiteral("caption"));
}

TEST_F(DictationFlowTest, HistoryKeepsTheTenNewest)
{
    launch();
    for (int i = 1; i <= 11; ++i) {
        dictate();
        engine->requests.back().second({std::nullopt, QStringLiteral("text %1").arg(i)});
    }
    ASSERT_EQ(historyTexts().size(), 10);
    EXPECT_EQ(historyTexts().first(), QStringLiteral("text 11"));
    EXPECT_EQ(historyTexts().last(), QStringLiteral("text 2"));
}

TEST_F(DictationFlowTest, AnEarlierCompletionLeavesTheNewerRecordingsPillAlone)
{
    launch();
    dictate();
    ASSERT_EQ(engine->requests.size(), 1u);
    pressKey();  // the next dictation starts before the text arrives
    ASSERT_TRUE(dictation().isDictating());
    engine->requests[0].second({std::nullopt, QStringLiteral("first")});
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("first")});
    EXPECT_EQ(historyTexts(), QStringList{QStringLiteral("first")});
    EXPECT_TRUE(pillVisible());
    EXPECT_EQ(pillText(), QStringLiteral("Listening…"));

    // A failure of the earlier request still tells the user, pill untouched.
    clock.advance(1s);
    releaseKey();
    pressKey();
    engine->requests[1].second({Error::sayvane(10, QStringLiteral("not ready")), {}});
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(pillText(), QStringLiteral("Listening…"));
}

TEST_F(DictationFlowTest, EscapeCancelsOnlyWhileRecording)
{
    launch();
    pressKey();
    feed(1, true);  // Escape
    EXPECT_FALSE(dictation().isDictating());
    EXPECT_EQ(recorder->stops, 1);
    EXPECT_EQ(sounds.last(), QStringLiteral("Bottle"));
    EXPECT_EQ(pillText(), QStringLiteral("Cancelled"));
    EXPECT_FALSE(tray().iconShowsRecording());
    releaseKey();
    EXPECT_TRUE(engine->requests.empty()) << "the release after a cancel does nothing";

    dictate();
    ASSERT_EQ(engine->requests.size(), 1u);
    sounds.clear();
    feed(1, true);
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_EQ(pillText(), QStringLiteral("Transcribing…"));
}

TEST_F(DictationFlowTest, ThePillsCancelButtonShowsNoMessage)
{
    launch();
    pressKey();
    ASSERT_NE(test::pill::panel(), nullptr);
    dictation().cancel();
    EXPECT_FALSE(pillVisible());
    EXPECT_EQ(sounds.last(), QStringLiteral("Bottle"));
}

TEST_F(DictationFlowTest, WakeAndDeviceChangesCancelARunningRecording)
{
    launch();
    platform.sleep->wake();
    EXPECT_FALSE(pillVisible());
    pressKey();
    platform.sleep->wake();
    EXPECT_FALSE(dictation().isDictating());
    EXPECT_EQ(pillText(), PlatformTexts::cancelledSleep());

    releaseKey();
    pressKey();
    recorder->deviceName = std::nullopt;
    ASSERT_TRUE(recorder->onDeviceChanged);
    recorder->onDeviceChanged();
    EXPECT_FALSE(dictation().isDictating());
    EXPECT_EQ(pillText(), QStringLiteral("Cancelled — microphone changed"));
    recorder->deviceName = QStringLiteral("USB Mic");
    recorder->onDeviceChanged();
    EXPECT_TRUE(engine->requests.empty());

    const QStringList lines = logLines();
    EXPECT_EQ(lines.filter(QStringLiteral("app: system woke from sleep")).size(), 2);
    EXPECT_TRUE(lines.contains(QStringLiteral("audio: default input device changed to none")));
    EXPECT_TRUE(lines.contains(QStringLiteral("audio: default input device changed to USB Mic")));
}

// An unplugged microphone or a sound server gone mid-hold: what was said
// up to then is transcribed (and kept for a retry), and the pill says why
// the recording ended; the release that follows does nothing.
TEST_F(DictationFlowTest, AMicrophoneThatStopsMidHoldKeepsWhatWasSaid)
{
    launch();
    ASSERT_TRUE(recorder->onCaptureLost);
    pressKey();
    clock.advance(1000ms);
    recorder->onCaptureLost();
    EXPECT_FALSE(dictation().isDictating());
    EXPECT_FALSE(tray().iconShowsRecording());
    EXPECT_EQ(pillText(), QStringLiteral("Microphone stopped — transcribing what was said"));
    ASSERT_EQ(engine->requests.size(), 1u);
    EXPECT_EQ(engine->requests[0].first.size(), 16000u);
    EXPECT_TRUE(logLines().contains(
        QStringLiteral("audio: the microphone stopped during a dictation — keeping what was recorded")));
    releaseKey();
    EXPECT_EQ(engine->requests.size(), 1u);
    engine->requests[0].second({Error::sayvane(12, QStringLiteral("whisper-server answered 500")), {}});
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Transcription failed"));
    EXPECT_EQ(alerts[0].actions.size(), 1) << "Retry";

    // Too little before it stopped: said, nothing sent.
    recorder->samples.assign(1000, 0.2f);
    pressKey();
    recorder->onCaptureLost();
    EXPECT_EQ(pillText(), QStringLiteral("Microphone stopped"));
    EXPECT_EQ(engine->requests.size(), 1u);
    releaseKey();

    // A loss outside a recording changes nothing.
    recorder->onCaptureLost();
    EXPECT_EQ(engine->requests.size(), 1u);
}

TEST_F(DictationFlowTest, CuesFollowTheSetting)
{
    Config c = Config::defaults();
    c.playSoundCues = false;
    writeConfig(c);
    launch();
    dictate();
    EXPECT_TRUE(sounds.isEmpty());
}

TEST_F(DictationFlowTest, AChangedKeyTakesEffectWithoutRestartingTheListener)
{
    launch();
    const int opens = keys()->openCalls;
    setConfig([](Config& c) { c.hotkey = HotkeyChoice::rightCtrl; });
    pressKey(100);
    EXPECT_FALSE(dictation().isDictating());
    pressKey(97);
    EXPECT_TRUE(dictation().isDictating());
    EXPECT_EQ(keys()->openCalls, opens);
}

TEST_F(DictationFlowTest, AListenerThatCannotStartIsReported)
{
    app = std::make_unique<AppDelegate>([this] {
        AppEnvironment env = environment();
        env.platform.makeKeySource = [this]() -> std::unique_ptr<KeyEventSource> {
            auto made = std::make_unique<RecordingKeyEventSource>();
            made->opens = false;
            platform.keys = made.get();
            return made;
        };
        return env;
    }());
    app->launch();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Could not listen for the hotkey"));
    EXPECT_EQ(alerts[0].informative, PlatformTexts::keyListenerFailed());
}

}  // namespace
}  // namespace sayvane::test
