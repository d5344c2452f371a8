// Which failures of the chosen service hand the recording to the second one:
// the real remote client against a local server, the engine a stand-in that
// answers at once.
#include "EngineFixture.h"

#include "support/http/LocalHttpServer.h"
#include "transcription/FallbackTranscriber.h"
#include "transcription/RemoteTranscriber.h"
#include "transcription/WhisperEngineControl.h"

namespace sayvane::test {
namespace {

struct Attempts {
    std::vector<EngineControl::Result> results;
    QStringList asked;  // providers, in the order they were asked
};

Attempts transcribe(const Config& config, const EngineControl::Result& engineAnswer,
                    const RemoteTranscriber::Context& context)
{
    Attempts run;
    const auto attempt = [&](const Config& c, EngineControl::Completion done) {
        run.asked << rawValue(c.provider);
        if (c.provider == TranscriptionProvider::local) {
            done(engineAnswer);
            return;
        }
        RemoteTranscriber::transcribe(
            std::vector<float>{0.1f, 0.2f}, c,
            [done](const TranscriptionResult& r) { done(WhisperEngineControl::toResult(r)); }, context);
    };
    FallbackTranscriber::transcribe(config, attempt, [&](const EngineControl::Result& r) { run.results.push_back(r); });
    EXPECT_TRUE(waitUntil([&] { return !run.results.empty(); }, 5000));
    waitUntil([] { return false; }, 20);
    return run;
}

TEST(FallbackTranscriber, OnlyOutagesOfTheFirstServiceGoToTheSecond)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    RemoteTranscriber::Context context;
    context.limits.stall = std::chrono::milliseconds(300);
    HttpResponse slow = HttpResponse::json(R"({"text":"late"})");
    slow.delayMs = 3000;
    struct Case {
        const char* name;
        std::function<void(Config&)> setUp;
        bool secondAsked;
    };
    const QList<Case> cases{
        {"5xx",
         [&](Config&) {
             server.setFallback(
                 [](const HttpRequest&) { return HttpResponse::json(R"({"error":{"message":"overloaded"}})", 503); });
         },
         true},
        {"refused", [&](Config& c) { c.customBaseURL = "http://127.0.0.1:9/v1"; }, true},
        {"stalled", [&](Config&) { server.setFallback([&](const HttpRequest&) { return slow; }); }, true},
        {"no key", [](Config& c) { c.apiKeys.clear(); }, true},
        {"refused key",
         [&](Config&) {
             server.setFallback(
                 [](const HttpRequest&) { return HttpResponse::json(R"({"error":{"message":"Bad key"}})", 401); });
         },
         false},
        {"bad request",
         [&](Config&) {
             server.setFallback(
                 [](const HttpRequest&) { return HttpResponse::json(R"({"detail":"Unsupported audio"})", 400); });
         },
         false},
        {"redirect",
         [&](Config&) {
             server.setFallback([](const HttpRequest&) {
                 return HttpResponse::redirect("http://127.0.0.2:9/v1/audio/transcriptions");
             });
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config config;
        config.provider = TranscriptionProvider::custom;
        config.customBaseURL = server.baseUrl() + "/v1";
        config.apiKeys["custom"] = "team";
        config.apiModelOverride = "Systran/faster-whisper-small";
        config.fallbackProvider = TranscriptionProvider::local;
        c.setUp(config);
        const Attempts run = transcribe(config, {std::nullopt, "from the engine"}, context);
        ASSERT_EQ(run.results.size(), 1u);
        if (c.secondAsked) {
            EXPECT_EQ(run.asked, (QStringList{"custom", "local"}));
            EXPECT_EQ(run.results[0].text, "from the engine");
            EXPECT_EQ(run.results[0].answeredBy, "On-device (private)");
        } else {
            EXPECT_EQ(run.asked, QStringList{"custom"});
            EXPECT_TRUE(run.results[0].error.has_value());
            EXPECT_EQ(run.results[0].answeredBy, "");
        }
    }
}

TEST(FallbackTranscriber, TheReverseAndBothDownAndNoSecondService)
{
    LocalHttpServer team;
    ASSERT_TRUE(team.listen());
    team.setFallback([](const HttpRequest&) { return HttpResponse::json(R"({"text":"from the team"})"); });
    RemoteTranscriber::Context context;
    Config config;
    config.provider = TranscriptionProvider::local;
    config.customBaseURL = team.baseUrl();
    config.apiKeys["custom"] = "team";
    config.apiModelOverride = "Systran/faster-whisper-small";
    config.fallbackProvider = TranscriptionProvider::custom;
    const EngineControl::Result engineDown{Error::sayvane(10, "Transcription engine is not ready yet."), {}};

    // Any failure of the engine hands over; the model typed for the server goes with it.
    Attempts run = transcribe(config, engineDown, context);
    EXPECT_EQ(run.asked, (QStringList{"local", "custom"}));
    EXPECT_EQ(run.results[0].text, "from the team");
    EXPECT_EQ(run.results[0].answeredBy, "Custom (OpenAI-compatible)");
    ASSERT_EQ(team.requestCount(), 1);
    EXPECT_TRUE(team.requests()[0].body.contains("Systran/faster-whisper-small"));

    // Both down: the first one's message, and what the second said.
    team.close();
    run = transcribe(config, engineDown, context);
    ASSERT_TRUE(run.results[0].error);
    EXPECT_TRUE(run.results[0].error->message.startsWith(
        "Transcription engine is not ready yet. Custom (OpenAI-compatible) could not take over: "))
        << run.results[0].error->message.toStdString();

    // No second service, or the chosen one named again: asked once.
    for (const std::optional<TranscriptionProvider> second :
         {std::optional<TranscriptionProvider>(), std::optional(TranscriptionProvider::local)}) {
        config.fallbackProvider = second;
        run = transcribe(config, engineDown, context);
        EXPECT_EQ(run.asked, QStringList{"local"});
        EXPECT_EQ(run.results[0].error, engineDown.error);
    }
}

}  // namespace
}  // namespace sayvane::test
