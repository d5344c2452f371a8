// The remote client against a real local HTTP server.
#include "EngineFixture.h"

#include "audio/WavEncoder.h"
#include "core/ServiceSettings.h"
#include "support/http/LocalHttpServer.h"
#include "support/http/Multipart.h"
#include "transcription/RemoteTranscriber.h"

namespace sayvane::test {
namespace {

// The built-in base URLs point at the local server while a test runs.
class RemoteTranscription : public ::testing::Test {
protected:
    RemoteTranscription()
    {
        EXPECT_TRUE(server.listen());
        qputenv("SAYVANE_OPENAI_BASE_URL", (server.baseUrl() + "/v1").toUtf8());
        qputenv("SAYVANE_GROQ_BASE_URL", (server.baseUrl() + "/openai/v1").toUtf8());
        config.language = "en";
    }
    ~RemoteTranscription() override
    {
        qunsetenv("SAYVANE_OPENAI_BASE_URL");
        qunsetenv("SAYVANE_GROQ_BASE_URL");
        RemoteTranscriber::setLimits({});
        RemoteTranscriber::setClock(nullptr);
    }

    Config withProvider(TranscriptionProvider provider, const QString& key = "sk-secret-123")
    {
        Config c = config;
        c.provider = provider;
        c.customBaseURL = server.baseUrl() + "/custom/v1/";
        if (!key.isEmpty())
            c.apiKeys.insert(rawValue(provider), key);
        return c;
    }

    Outcome run(const Config& c)
    {
        Outcome outcome;
        RemoteTranscriber::transcribe(std::vector<float>(160, 0.25f), c, outcome.callback());
        EXPECT_TRUE(waitUntil([&] { return outcome.done(); }));
        waitUntil([] { return false; }, 20);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.onMainThread);
        return outcome;
    }

    static QList<QByteArray> fieldsOf(const HttpRequest& request)
    {
        QList<QByteArray> list;
        const auto parts = parseMultipart(request.body, boundaryOf(request.header("content-type")));
        if (!parts)
            return {"<not multipart>"};
        for (const MultipartPart& p : *parts)
            list.append(p.filename.isEmpty() ? p.name + '=' + p.data
                                             : p.name + ';' + p.filename + ';' + p.headers.value("content-type"));
        return list;
    }

    LocalHttpServer server;
    Config config;
};

TEST_F(RemoteTranscription, OpenAIRequestHeadersFieldsAndCleanedText)
{
    server.route("POST", "/v1/audio/transcriptions", HttpResponse::json("{\"text\": \"  Hi there  \"}"));
    const Outcome outcome = run(withProvider(TranscriptionProvider::openai));
    ASSERT_TRUE(outcome.result->isSuccess()) << outcome.result->error().message.toStdString();
    EXPECT_EQ(outcome.result->text(), "Hi there");

    ASSERT_EQ(server.requestCount(), 1);
    const HttpRequest request = server.requests()[0];
    EXPECT_EQ(request.path, "/v1/audio/transcriptions");
    EXPECT_EQ(request.header("authorization"), "Bearer sk-secret-123");
    EXPECT_TRUE(request.header("content-type").startsWith("multipart/form-data; boundary=sayvane-"));
    EXPECT_EQ(fieldsOf(request), (QList<QByteArray>{"model=whisper-1", "response_format=json", "language=en",
                                                   "file;audio.wav;audio/wav"}));
    const auto parts = parseMultipart(request.body, boundaryOf(request.header("content-type")));
    EXPECT_EQ(parts->last().data, WavEncoder::wavData(std::vector<float>(160, 0.25f)));
}

TEST_F(RemoteTranscription, FieldConditionsAndProviderPaths)
{
    server.setFallback([](const HttpRequest&) { return HttpResponse::json("{\"text\": \"ok\"}"); });
    Config groq = withProvider(TranscriptionProvider::groq);
    groq.language = "auto";
    groq.customVocabulary = "Sayvane";
    run(groq);
    Config custom = withProvider(TranscriptionProvider::custom);
    custom.apiModelOverride = "my-model";
    run(custom);

    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.requests()[0].path, "/openai/v1/audio/transcriptions");
    EXPECT_EQ(fieldsOf(server.requests()[0]), (QList<QByteArray>{"model=whisper-large-v3-turbo", "response_format=json",
                                                                "prompt=Sayvane", "file;audio.wav;audio/wav"}));
    EXPECT_EQ(server.requests()[1].path, "/custom/v1/audio/transcriptions");
    EXPECT_EQ(fieldsOf(server.requests()[1]), (QList<QByteArray>{"model=my-model", "response_format=json", "language=en",
                                                                "file;audio.wav;audio/wav"}));
    EXPECT_NE(server.requests()[0].header("content-type"), server.requests()[1].header("content-type"));
}

TEST(RemoteTranscriberURLs, BuiltInBaseURLs)
{
    EXPECT_STREQ(ServiceSettings::kOpenAIBaseURL, "https://api.openai.com/v1");
    EXPECT_STREQ(ServiceSettings::kGroqBaseURL, "https://api.groq.com/openai/v1");
    Config c;
    c.provider = TranscriptionProvider::openai;
    EXPECT_EQ(RemoteTranscriber::transcriptionsURL(RemoteTranscriber::baseURL(c))->toString(),
              "https://api.openai.com/v1/audio/transcriptions");
    c.provider = TranscriptionProvider::groq;
    EXPECT_EQ(RemoteTranscriber::transcriptionsURL(RemoteTranscriber::baseURL(c))->toString(),
              "https://api.groq.com/openai/v1/audio/transcriptions");
    c.provider = TranscriptionProvider::local;
    EXPECT_EQ(RemoteTranscriber::baseURL(c), "");
}

TEST_F(RemoteTranscription, FailuresBeforeSendingAreImmediate)
{
    struct Case {
        Config config;
        QString message;
    };
    Config noBase = withProvider(TranscriptionProvider::custom, "");
    noBase.customBaseURL.clear();
    Config badBase = withProvider(TranscriptionProvider::custom);
    badBase.customBaseURL = "not a url";
    Config relative = withProvider(TranscriptionProvider::custom);
    relative.customBaseURL = "api.example.com/v1";
    const QString setBase = "Set the base URL for the custom provider in Settings.";
    const QList<Case> cases{
        {noBase, setBase},  // even with no key either
        {badBase, setBase},
        {relative, setBase},
        {withProvider(TranscriptionProvider::local), setBase},
        {withProvider(TranscriptionProvider::groq, ""), "Add your Groq API key in Settings."},
        {withProvider(TranscriptionProvider::openai, ""), "Add your OpenAI API key in Settings."},
        {withProvider(TranscriptionProvider::custom, ""), "Add your Custom (OpenAI-compatible) API key in Settings."},
    };
    for (const Case& c : cases) {
        Outcome outcome;
        RemoteTranscriber::transcribe(std::vector<float>{0.0f}, c.config, outcome.callback());
        ASSERT_EQ(outcome.calls, 1) << c.message.toStdString();  // before transcribe returned
        EXPECT_EQ(outcome.result->error(), Error::sayvane(20, c.message));
    }
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(RemoteTranscription, AnswerFailureTable)
{
    struct Case {
        TranscriptionProvider provider;
        HttpResponse response;
        QString message;
    };
    const QList<Case> cases{
        {TranscriptionProvider::openai,
         HttpResponse::json("{\"error\": {\"message\": \"Invalid file format.\", \"type\": \"x\"}}", 400),
         "Invalid file format."},
        {TranscriptionProvider::openai, HttpResponse::json("{\"error\": {\"message\": \"Bad key\"}}", 401), "Bad key"},
        {TranscriptionProvider::custom, HttpResponse::json("{\"error\": {\"message\": \"quota\"}}", 200), "quota"},
        {TranscriptionProvider::groq, HttpResponse::text(500, "<html><body>oops</body></html>", "text/html"),
         "Groq request failed (HTTP 500)."},
        {TranscriptionProvider::openai, HttpResponse::text(401, ""), "OpenAI request failed (HTTP 401)."},
        {TranscriptionProvider::custom, HttpResponse::json(""), "Custom (OpenAI-compatible) request failed (HTTP 200)."},
        {TranscriptionProvider::groq, HttpResponse::json("{\"text\": 3}"), "Groq request failed (HTTP 200)."},
        {TranscriptionProvider::groq, HttpResponse::json("{\"error\": {\"message\": 7}}", 429),
         "Groq request failed (HTTP 429)."},
        {TranscriptionProvider::groq, HttpResponse::json("{\"error\": \"plain\"}", 503), "Groq request failed (HTTP 503)."},
        // The status comes first: a text in an error answer is no transcript.
        {TranscriptionProvider::groq, HttpResponse::json("{\"text\": \"pasted?\"}", 500),
         "Groq request failed (HTTP 500)."},
        {TranscriptionProvider::openai,
         HttpResponse::json("{\"text\": \"x\", \"error\": {\"message\": \"Server busy\"}}", 503), "Server busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        server.setFallback([&](const HttpRequest&) { return c.response; });
        const Outcome outcome = run(withProvider(c.provider));
        ASSERT_FALSE(outcome.result->isSuccess());
        EXPECT_EQ(outcome.result->error(), Error::sayvane(20, c.message));
    }
}

TEST_F(RemoteTranscription, HallucinatedTextIsCleanedAway)
{
    server.setFallback([](const HttpRequest&) { return HttpResponse::json("{\"text\": \"Thank you.\"}"); });
    const Outcome outcome = run(withProvider(TranscriptionProvider::openai));
    ASSERT_TRUE(outcome.result->isSuccess());
    EXPECT_EQ(outcome.result->text(), "");
}

TEST_F(RemoteTranscription, RedirectsAreNeverFollowedAndTheKeyGoesNowhereElse)
{
    LocalHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.listen());
    elsewhere.setFallback([](const HttpRequest&) { return HttpResponse::json("{\"text\": \"stolen\"}"); });
    const QByteArray path = "/custom/v1/audio/transcriptions";
    struct Case {
        int status;
        QByteArray location;
        QString target;
    };
    const QString here = server.baseUrl();
    const QList<Case> cases{
        {301, elsewhere.baseUrl().toUtf8() + "/v1/audio/transcriptions",
         elsewhere.baseUrl() + "/v1/audio/transcriptions"},
        {302, "/other/path", here + "/other/path"},
        {307, elsewhere.baseUrl().toUtf8() + "/x", elsewhere.baseUrl() + "/x"},
        {308, path, here + QString::fromUtf8(path)},  // a loop onto itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const int before = server.requestCount();
        server.route("*", path, HttpResponse::redirect(c.location, c.status));
        server.route("*", "/other/path", HttpResponse::json("{\"text\": \"moved\"}"));
        const Outcome outcome = run(withProvider(TranscriptionProvider::custom));
        ASSERT_FALSE(outcome.result->isSuccess());
        EXPECT_EQ(outcome.result->error(),
                  Error::sayvane(20, "Custom (OpenAI-compatible) redirected the request to " + c.target
                                         + "; the recording was not sent there."));
        EXPECT_EQ(server.requestCount(), before + 1);  // one upload only
    }
    EXPECT_EQ(elsewhere.requestCount(), 0);
}

TEST_F(RemoteTranscription, DeadlineStallAndSizeLimitsEndTheRequestInWords)
{
    ManualClock clock;
    RemoteTranscriber::setClock(&clock);
    EXPECT_EQ(RemoteTranscriber::deadlineFor(16000 * 3), 123s);  // 120 s and one per second of audio

    // One byte every 50 ms keeps the connection from stalling, but not forever.
    HttpResponse trickle = HttpResponse::json("{\"text\": \"a very slow answer indeed\"}");
    trickle.trickleIntervalMs = 50;
    server.setFallback([&](const HttpRequest&) { return trickle; });
    Outcome slow;
    RemoteTranscriber::transcribe(std::vector<float>(16000 * 3, 0.1f), withProvider(TranscriptionProvider::groq),
                                  slow.callback());
    ASSERT_TRUE(server.waitForRequests(1));
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(slow.done());
    clock.advance(123s);
    ASSERT_TRUE(waitUntil([&] { return slow.done(); }));
    EXPECT_EQ(slow.result->error(), Error::sayvane(20, "The transcription by Groq took longer than 123 seconds."));

    // Nothing at all for the stall limit.
    RemoteTranscriber::setLimits({.stall = 300ms});
    HttpResponse silent = HttpResponse::json("{\"text\": \"late\"}");
    silent.delayMs = 3000;
    server.setFallback([&](const HttpRequest&) { return silent; });
    EXPECT_EQ(run(withProvider(TranscriptionProvider::openai)).result->error(),
              Error::sayvane(20, "The connection to OpenAI stalled for 1 seconds."));

    // Oversized answers, with and without a length, are cut early.
    for (const bool withLength : {true, false}) {
        SCOPED_TRACE(withLength ? "with a length" : "without a length");
        HttpResponse huge = HttpResponse::json("");
        huge.generatedBytes = qint64(1) << 30;
        huge.noContentLength = !withLength;
        server.setFallback([&](const HttpRequest&) { return huge; });
        const qint64 sentBefore = server.bodyBytesSent();
        EXPECT_EQ(run(withProvider(TranscriptionProvider::openai)).result->error(),
                  Error::sayvane(20, "OpenAI sent an answer larger than 4 MB."));
        EXPECT_LT(server.bodyBytesSent() - sentBefore, qint64(100) << 20);  // of 1 GB
    }
}

TEST_F(RemoteTranscription, TransportErrorsPassThroughAndNeverShowTheKey)
{
    server.close();  // refused
    Outcome refused = run(withProvider(TranscriptionProvider::openai));
    ASSERT_FALSE(refused.result->isSuccess());
    EXPECT_NE(refused.result->error().domain, "Sayvane");
    ASSERT_TRUE(server.listen(server.port()) || server.listen());
    qputenv("SAYVANE_OPENAI_BASE_URL", (server.baseUrl() + "/v1").toUtf8());

    // A service that echoes the key back gets it masked, in whatever letter
    // case it comes back.
    for (const char* echo : {"sk-secret-123", "SK-SECRET-123", "Sk-Secret-123"}) {
        SCOPED_TRACE(echo);
        const QByteArray body = QByteArray("{\"error\": {\"message\": \"Incorrect API key provided: ") + echo + ".\"}}";
        server.setFallback([body](const HttpRequest&) { return HttpResponse::json(body, 401); });
        const Outcome echoed = run(withProvider(TranscriptionProvider::openai));
        EXPECT_EQ(echoed.result->error().message, "Incorrect API key provided: ….");
    }
}

}  // namespace
}  // namespace sayvane::test
