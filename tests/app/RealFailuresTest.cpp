// Recordings survive failures of the real transcription paths: the local
// engine supervising the whisper-server stand-in (a real child process,
// killed in the middle), and the remote client against a local HTTP server
// that answers with an error. Retry then delivers the text. A model that
// loads slowly is waited for.
#include "AppShellFixture.h"

#include "../transcription/StandIn.h"

#include "app/RecordingStore.h"
#include "core/Paths.h"
#include "support/DriveClock.h"
#include "support/http/LocalHttpServer.h"
#include "support/http/Multipart.h"
#include "support/http/ServiceStandIn.h"
#include "transcription/RemoteTranscriber.h"
#include "transcription/WhisperEngine.h"
#include "transcription/WhisperEngineControl.h"

#include <csignal>

using namespace std::chrono_literals;

namespace sayvane::test {
namespace {

class RealFailuresTest : public AppShellTest {
protected:
    StandIn standIn;
    std::unique_ptr<WhisperEngine> whisper;

    void SetUp() override
    {
        AppShellTest::SetUp();
        const QString model = TestHome::current()->path() + QStringLiteral("/model.bin");
        QFile(model).open(QIODevice::WriteOnly);
        Config c = Config::defaults();
        c.modelPath = model;
        c.whisperServerPath = StandIn::path();
        c.serverPort = freePort();
        c.checkForUpdates = false;
        writeConfig(c);
    }

    void TearDown() override
    {
        if (whisper)
            whisper->shutdown(1s);
        AppShellTest::TearDown();
    }

    // The shell with the real engine (on the test's clock) and the real
    // remote client.
    void launchReal()
    {
        AppEnvironment env = environment();
        env.makeEngine = [this](ConfigStore& store) -> std::unique_ptr<EngineControl> {
            whisper = std::make_unique<WhisperEngine>(store, clock);
            whisper->setHttpTimeouts(300ms, 10s);
            return std::make_unique<WhisperEngineControl>(*whisper);
        };
        env.transcribeRemote = [](const AudioClip& clip, const Config& config, const TranscriptionRequest& request,
                                  EngineControl::Completion completion) {
            RemoteTranscriber::transcribe(clip, config, request, [completion](const TranscriptionResult& result) {
                completion(WhisperEngineControl::toResult(result));
            });
        };
        app = std::make_unique<AppDelegate>(env);
        app->launch();
    }

    // The engine waits on the clock and on the stand-in.
    bool drive(const std::function<bool()>& done) { return driveClock(clock, done); }
    // Ready, with the warm-up transcription that follows a launch received,
    // so it never meets what a test tells the stand-in next.
    bool engineReady()
    {
        if (app->engine().state() != EngineControl::State::ready)
            return false;
        int warmUps = 0;
        for (const QJsonObject& event : standIn.events())
            warmUps += event.value("event") == "request" && StandIn::isWarmUp(event);
        return warmUps >= standIn.listening();
    }
    // Requests the stand-in has had for its inference route (under whatever
    // request path the engine gave it).
    int inferenceRequests() const
    {
        int n = 0;
        for (const QJsonObject& event : standIn.events()) {
            n += event.value("event") == "request" && event.value("method") == "POST"
                && event.value("path").toString().endsWith(QStringLiteral("/inference")) && !StandIn::isWarmUp(event);
        }
        return n;
    }
    QStringList keptFiles() { return QDir(Paths::recordingsDir()).entryList(QDir::Files); }
    QByteArray keptBytes(const QString& name)
    {
        QFile file(QDir(Paths::recordingsDir()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The WAV a request to the service uploaded.
    static QByteArray uploaded(const HttpRequest& request)
    {
        const auto parts = parseMultipart(request.body, boundaryOf(request.header("Content-Type")));
        for (const MultipartPart& part : parts.value_or(QList<MultipartPart>{}))
            if (part.name == "file")
                return part.data;
        return {};
    }
    void pickRetry()
    {
        ASSERT_FALSE(alerts.empty());
        ASSERT_EQ(alerts.back().actions.size(), 1);
        ASSERT_EQ(alerts.back().actions[0].label, QStringLiteral("Retry"));
        alerts.back().actions[0].run();
    }
};

TEST_F(RealFailuresTest, TheEngineKilledDuringTheRequest)
{
    launchReal();
    ASSERT_TRUE(drive([&] { return engineReady(); }));
    standIn.control(QJsonObject{{"inference", QJsonObject{{"delayMs", 20000}}}});
    dictate();
    ASSERT_TRUE(drive([&] { return inferenceRequests() == 1; }));
    ASSERT_EQ(keptFiles().size(), 1);

    ::kill(static_cast<pid_t>(whisper->processId()), SIGKILL);
    standIn.control(QJsonObject{{"inference", QJsonObject{{"body", "{\"text\": \" said before the crash\\n\"}"}}}});
    ASSERT_TRUE(drive([&] { return !alerts.empty(); }));
    EXPECT_EQ(alerts.back().message, QStringLiteral("Transcription failed"));
    EXPECT_EQ(keptFiles().size(), 1);
    EXPECT_TRUE(inserted().isEmpty());

    // The engine restarts after the crash; Retry then delivers.
    ASSERT_TRUE(drive([&] { return engineReady(); }));
    pickRetry();
    ASSERT_TRUE(drive([&] { return !inserted().isEmpty(); }));
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("said before the crash")});
    EXPECT_TRUE(keptFiles().isEmpty());
}

TEST_F(RealFailuresTest, TheEngineCrashedDuringTheRecording)
{
    launchReal();
    ASSERT_TRUE(drive([&] { return engineReady(); }));
    standIn.control(QJsonObject{{"inference", QJsonObject{{"body", "{\"text\": \" through the restart\\n\"}"}}}});
    pressKey();
    ::kill(static_cast<pid_t>(whisper->processId()), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !engineReady(); }, 5000));
    clock.advance(1s);
    releaseKey();
    EXPECT_EQ(keptFiles().size(), 1) << "kept whatever the engine does with it";

    // Either the request fails at once (Retry once the engine is back) or
    // it waits for the restart; the text arrives either way.
    ASSERT_TRUE(drive([&] { return !alerts.empty() || !inserted().isEmpty(); }));
    if (inserted().isEmpty()) {
        EXPECT_EQ(keptFiles().size(), 1);
        ASSERT_TRUE(drive([&] { return engineReady(); }));
        pickRetry();
        ASSERT_TRUE(drive([&] { return !inserted().isEmpty(); }));
    }
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("through the restart")});
    EXPECT_TRUE(keptFiles().isEmpty());
}

// A release while the model loads waits as long as the engine itself would
// for its server: a load of 100 s delivers, one that never ends fails at the
// engine's limit with the recording kept.
TEST_F(RealFailuresTest, ARecordingWaitsForTheModelToLoadUpToTheEnginesLimit)
{
    // Listening a real second after the launch: the polls made meanwhile are
    // refused, and the next one comes only when the test moves the clock on.
    standIn.control(QJsonObject{{"listenDelayMs", 1000}});
    launchReal();
    dictate();
    ASSERT_EQ(keptFiles().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return standIn.listening() == 1; }, 5000));
    ASSERT_EQ(app->engine().state(), EngineControl::State::starting);
    clock.advance(100s);
    ASSERT_TRUE(alerts.empty());
    ASSERT_TRUE(drive([&] { return !inserted().isEmpty(); }));
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("hello world")});
    EXPECT_TRUE(keptFiles().isEmpty());

    // A model that never loads.
    app->engine().stop();
    standIn.control(QJsonObject{{"listenDelayMs", 600000}});
    app->engine().start();
    ASSERT_EQ(app->engine().state(), EngineControl::State::starting);
    dictate();
    clock.advance(WhisperEngine::kReadinessLimit - 500ms);
    EXPECT_TRUE(alerts.empty());
    clock.advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return !alerts.empty(); }, 5000));
    EXPECT_EQ(alerts.back().message, QStringLiteral("Transcription failed"));
    EXPECT_EQ(alerts.back().informative, QStringLiteral("The model took too long to load."));
    ASSERT_EQ(alerts.back().actions.size(), 1);
    EXPECT_EQ(alerts.back().actions[0].label, QStringLiteral("Retry"));
    EXPECT_EQ(keptFiles().size(), 1);
    EXPECT_EQ(inserted().size(), 1);
}

TEST_F(RealFailuresTest, ARemoteServiceAnsweringWithAnError)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    server.route("POST", "/v1/audio/transcriptions",
                 HttpResponse::text(500, "<html>Internal Server Error</html>", "text/html"));
    Config c = Config::defaults();
    c.provider = TranscriptionProvider::custom;
    c.customBaseURL = server.baseUrl() + QStringLiteral("/v1");
    c.apiKeys[QStringLiteral("custom")] = QStringLiteral("key");
    writeConfig(c);
    launchReal();

    dictate();
    ASSERT_TRUE(waitUntil([&] { return !alerts.empty(); }, 5000));
    EXPECT_EQ(alerts.back().message, QStringLiteral("Transcription failed"));
    EXPECT_TRUE(alerts.back().informative.contains(QStringLiteral("HTTP 500")));
    ASSERT_EQ(keptFiles().size(), 1);
    // The kept file and the upload are the same bytes.
    const QByteArray kept = keptBytes(keptFiles()[0]);
    ASSERT_GT(kept.size(), 44);
    EXPECT_TRUE(uploaded(server.requests()[0]) == kept);

    server.route("POST", "/v1/audio/transcriptions", HttpResponse::json(R"({"text": "from the service"})"));
    pickRetry();
    ASSERT_TRUE(waitUntil([&] { return !inserted().isEmpty(); }, 5000));
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("from the service")});
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_TRUE(uploaded(server.requests()[1]) == kept) << "Retry sends the recording as it was kept";
    EXPECT_TRUE(keptFiles().isEmpty());
}

// The team server first and the engine second: the server is down, the
// engine answers, and the pill says who did.
TEST_F(RealFailuresTest, TheFirstServiceDownTheSecondAnswersAndThePillSaysSo)
{
    LocalHttpServer team;
    ASSERT_TRUE(team.listen());
    const QString teamBase = team.baseUrl();
    team.close();
    QFile file(Config::configURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Config c = *Config::fromJson(file.readAll());
    c.provider = TranscriptionProvider::custom;
    c.customBaseURL = teamBase;
    c.apiKeys[QStringLiteral("custom")] = QStringLiteral("team");
    c.fallbackProvider = TranscriptionProvider::local;
    writeConfig(c);
    launchReal();
    // The engine runs for its turn as the second service.
    ASSERT_TRUE(drive([&] { return engineReady(); }));

    dictate();
    ASSERT_TRUE(drive([&] { return !inserted().isEmpty(); }));
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("hello world")});
    EXPECT_EQ(pillText(), QStringLiteral("Inserted ✓ · by On-device (private)"));
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(inferenceRequests(), 1);
    EXPECT_TRUE(keptFiles().isEmpty());

    // An answer in words (a refused key) is not an outage: it is told, and
    // the recording is kept for Retry instead of going elsewhere.
    ASSERT_TRUE(team.listen(QUrl(teamBase).port()));
    ServiceStandIn speaches(ServiceStandIn::Flavour::speaches, team);
    speaches.nextAnswer = HttpResponse::json(R"({"detail":"Invalid API key"})", 401);
    dictate();
    ASSERT_TRUE(waitUntil([&] { return !alerts.empty(); }, 5000));
    EXPECT_EQ(alerts.back().informative, QStringLiteral("Invalid API key"));
    EXPECT_EQ(inferenceRequests(), 1);
    EXPECT_EQ(keptFiles().size(), 1);
}

// The engine down and no second service set (or one the user did not
// confirm, which is the same): nothing is sent anywhere, whatever keys are
// stored, and the recording is kept for Retry.
TEST_F(RealFailuresTest, WithoutASecondServiceAFailedEngineSendsNothingElsewhere)
{
    LocalHttpServer cloud;
    ASSERT_TRUE(cloud.listen());
    ServiceStandIn openai(ServiceStandIn::Flavour::openai, cloud);
    qputenv("SAYVANE_OPENAI_BASE_URL", (cloud.baseUrl() + "/v1").toUtf8());
    QFile file(Config::configURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Config c = *Config::fromJson(file.readAll());
    c.apiKeys[QStringLiteral("openai")] = QStringLiteral("sk-team");
    writeConfig(c);
    launchReal();
    ASSERT_TRUE(drive([&] { return engineReady(); }));
    standIn.control(QJsonObject{{"inference", QJsonObject{{"delayMs", 20000}}}});
    dictate();
    ASSERT_TRUE(drive([&] { return inferenceRequests() == 1; }));
    ::kill(static_cast<pid_t>(whisper->processId()), SIGKILL);
    ASSERT_TRUE(drive([&] { return !alerts.empty(); }));
    EXPECT_EQ(alerts.back().message, QStringLiteral("Transcription failed"));
    EXPECT_EQ(keptFiles().size(), 1);
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(cloud.requestCount(), 0);
    qunsetenv("SAYVANE_OPENAI_BASE_URL");
}

// A server that streams: where the words are shown as they come, the pill
// shows the text as it arrives; otherwise it keeps its usual states. The
// final text is pasted once either way.
class StreamingServerTest : public RealFailuresTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StreamingServerTest, ShowsTheTextSoFarOnlyWhereAskedAndPastesTheFinalTextOnce)
{
    const bool shown = GetParam();
    LocalHttpServer team;
    ASSERT_TRUE(team.listen());
    ServiceStandIn vllm(ServiceStandIn::Flavour::vllm, team);
    vllm.transcript = QStringLiteral("Streaming works");
    vllm.streamTrickleMs = 2;
    Config c = Config::defaults();
    c.provider = TranscriptionProvider::custom;
    c.customBaseURL = team.baseUrl() + QStringLiteral("/v1");
    c.apiKeys[QStringLiteral("custom")] = QStringLiteral("EMPTY");
    c.apiModelOverride = QStringLiteral("openai/whisper-large-v3");
    c.showWordsAsTheyCome = shown;
    writeConfig(c);
    launchReal();

    dictate();
    EXPECT_EQ(pillText(), QStringLiteral("Transcribing…"));
    QStringList labels;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!labels.contains(pillText()))
                labels << pillText();
            return !inserted().isEmpty();
        },
        10000))
        << labels.join(" | ").toStdString();
    EXPECT_EQ(labels.contains(QStringLiteral("Streaming")), shown) << labels.join(" | ").toStdString();
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("Streaming works")});
    EXPECT_EQ(pillText(), QStringLiteral("Inserted ✓"));
    EXPECT_EQ(vllm.transcriptionRequests().size(), 1);
    EXPECT_TRUE(alerts.empty());
}

INSTANTIATE_TEST_SUITE_P(WordsShownOrNot, StreamingServerTest, ::testing::Bool());

}  // namespace
}  // namespace sayvane::test
