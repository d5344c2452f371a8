// The remote client against a real local HTTP server.
#include "EngineFixture.h"

#include "audio/FlacEncoder.h"
#include "audio/WavEncoder.h"
#include "core/ServiceSettings.h"
#include "support/http/LocalHttpServer.h"
#include "support/http/Multipart.h"
#include "support/http/ServiceStandIn.h"
#include "transcription/RemoteEndpoint.h"
#include "transcription/RemoteProbe.h"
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

    Outcome run(const Config& c, std::vector<float> samples = std::vector<float>(160, 0.25f))
    {
        Outcome outcome;
        RemoteTranscriber::transcribe(std::move(samples), c, outcome.callback(), context);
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
    RemoteTranscriber::Context context;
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
    EXPECT_EQ(
        fieldsOf(request),
        (QList<QByteArray>{"model=whisper-1", "response_format=json", "language=en", "file;audio.wav;audio/wav"}));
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
    EXPECT_EQ(fieldsOf(server.requests()[0]),
              (QList<QByteArray>{"model=whisper-large-v3-turbo", "response_format=json", "prompt=Sayvane",
                                 "file;audio.wav;audio/wav"}));
    EXPECT_EQ(server.requests()[1].path, "/custom/v1/audio/transcriptions");
    EXPECT_EQ(fieldsOf(server.requests()[1]),
              (QList<QByteArray>{"model=my-model", "response_format=json", "language=en", "stream=true",
                                 "file;audio.wav;audio/wav"}));
    EXPECT_NE(server.requests()[0].header("content-type"), server.requests()[1].header("content-type"));
}

TEST_F(RemoteTranscription, TheRequestsLanguageAndPromptAreSentInsteadOfTheSettings)
{
    server.setFallback([](const HttpRequest&) { return HttpResponse::json("{\"text\": \"ok\"}"); });
    Config groq = withProvider(TranscriptionProvider::groq);
    groq.customVocabulary = "Sayvane";
    for (const TranscriptionRequest& request :
         {TranscriptionRequest{"fr", "Orvanel, Grüße", {}}, TranscriptionRequest{}}) {
        Outcome outcome;
        RemoteTranscriber::transcribe(std::vector<float>(160, 0.25f), groq, request, outcome.callback(), context);
        ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    }
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(fieldsOf(server.requests()[0]),
              (QList<QByteArray>{"model=whisper-large-v3-turbo", "response_format=json", "language=fr",
                                 "prompt=Orvanel, Grüße", "file;audio.wav;audio/wav"}));
    EXPECT_EQ(fieldsOf(server.requests()[1]),
              (QList<QByteArray>{"model=whisper-large-v3-turbo", "response_format=json", "file;audio.wav;audio/wav"}))
        << "automatic, without custom words";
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
        {TranscriptionProvider::custom, HttpResponse::json(""),
         "Custom (OpenAI-compatible) request failed (HTTP 200)."},
        {TranscriptionProvider::groq, HttpResponse::json("{\"text\": 3}"), "Groq request failed (HTTP 200)."},
        {TranscriptionProvider::groq, HttpResponse::json("{\"error\": {\"message\": 7}}", 429),
         "Groq request failed (HTTP 429)."},
        {TranscriptionProvider::groq, HttpResponse::json("{\"error\": \"plain\"}", 503), "plain"},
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

TEST_F(RemoteTranscription, APhraseMadeUpForSilenceIsDroppedOnlyFromAQuietRecording)
{
    server.setFallback([](const HttpRequest&) { return HttpResponse::json("{\"text\": \"Thank you.\"}"); });
    const Outcome quiet = run(withProvider(TranscriptionProvider::openai), std::vector<float>(3200, 0.005f));
    ASSERT_TRUE(quiet.result->isSuccess());
    EXPECT_EQ(quiet.result->text(), "");
    const Outcome loud = run(withProvider(TranscriptionProvider::openai), std::vector<float>(3200, 0.25f));
    ASSERT_TRUE(loud.result->isSuccess());
    EXPECT_EQ(loud.result->text(), "Thank you.");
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
                  Error::sayvane(20,
                                 "Custom (OpenAI-compatible) redirected the request to " + c.target
                                     + "; the recording was not sent there."));
        EXPECT_EQ(server.requestCount(), before + 1);  // one upload only
    }
    EXPECT_EQ(elsewhere.requestCount(), 0);
}

TEST_F(RemoteTranscription, DeadlineStallAndSizeLimitsEndTheRequestInWords)
{
    ManualClock clock;
    context.clock = &clock;
    EXPECT_EQ(RemoteTranscriber::deadlineFor(16000 * 3), 123s);  // 120 s and one per second of audio
    EXPECT_EQ(RemoteTranscriber::deadlineFor(16000 * 3, {.deadlineBase = 10s, .deadlinePerAudioSecond = 2.0}), 16s);

    // One byte every 50 ms keeps the connection from stalling, but not forever.
    HttpResponse trickle = HttpResponse::json("{\"text\": \"a very slow answer indeed\"}");
    trickle.trickleIntervalMs = 50;
    server.setFallback([&](const HttpRequest&) { return trickle; });
    Outcome slow;
    RemoteTranscriber::transcribe(std::vector<float>(16000 * 3, 0.1f), withProvider(TranscriptionProvider::groq),
                                  slow.callback(), context);
    ASSERT_TRUE(server.waitForRequests(1));
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(slow.done());
    clock.advance(123s);
    ASSERT_TRUE(waitUntil([&] { return slow.done(); }));
    EXPECT_EQ(slow.result->error(), Error::sayvane(20, "The transcription by Groq took longer than 123 seconds."));

    // Nothing at all for the stall limit.
    context.limits = {.stall = 300ms};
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

// A request no longer wanted (its dictation was discarded) ends its
// connection at once instead of waiting for the service's answer, also
// when it was given up before it went out.
TEST_F(RemoteTranscription, AnAbortedRequestEndsItsConnectionAtOnce)
{
    HttpResponse slow = HttpResponse::json("{\"text\": \"too late\"}");
    slow.delayMs = 20000;
    server.setFallback([&](const HttpRequest&) { return slow; });
    for (const bool beforeSending : {false, true}) {
        SCOPED_TRACE(beforeSending ? "aborted before it went out" : "aborted while the service computes");
        TranscriptionRequest request = TranscriptionRequest::of(config);
        request.abort = std::make_shared<RequestAbort>();
        if (beforeSending)
            request.abort->abort();
        Outcome outcome;
        const int before = int(server.requests().size());
        RemoteTranscriber::transcribe(AudioClip(std::vector<float>(1600, 0.25f)),
                                      withProvider(TranscriptionProvider::openai), request, outcome.callback(),
                                      context);
        if (!beforeSending) {
            ASSERT_TRUE(server.waitForRequests(before + 1));
            EXPECT_FALSE(outcome.done());
            request.abort->abort();
        }
        ASSERT_TRUE(waitUntil([&] { return outcome.done(); }, 5000)) << "long before the service answers";
        EXPECT_FALSE(outcome.result->isSuccess());
        EXPECT_EQ(outcome.calls, 1);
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

TEST(RemoteTranscriberURLs, EveryFormOfBaseURLGivesItsEndpoint)
{
    struct Case {
        QString typed;
        QString base;      // as stored
        QString endpoint;  // where recordings go
        QString models;
    };
    const QList<Case> cases{
        {"https://gpu.example", "https://gpu.example/v1", "https://gpu.example/v1/audio/transcriptions",
         "https://gpu.example/v1/models"},
        {" https://gpu.example/ ", "https://gpu.example/v1", "https://gpu.example/v1/audio/transcriptions",
         "https://gpu.example/v1/models"},
        {"http://10.0.0.5:8000/v1", "http://10.0.0.5:8000/v1", "http://10.0.0.5:8000/v1/audio/transcriptions",
         "http://10.0.0.5:8000/v1/models"},
        {"http://10.0.0.5:8000/v1//", "http://10.0.0.5:8000/v1", "http://10.0.0.5:8000/v1/audio/transcriptions",
         "http://10.0.0.5:8000/v1/models"},
        {"https://gpu.example/v1/audio/transcriptions", "https://gpu.example/v1",
         "https://gpu.example/v1/audio/transcriptions", "https://gpu.example/v1/models"},
        {"https://gpu.example/v1/audio/translations/", "https://gpu.example/v1",
         "https://gpu.example/v1/audio/transcriptions", "https://gpu.example/v1/models"},
        {"https://api.groq.com/openai/v1/models", "https://api.groq.com/openai/v1",
         "https://api.groq.com/openai/v1/audio/transcriptions", "https://api.groq.com/openai/v1/models"},
        {"http://gpu:8080/inference", "http://gpu:8080/inference", "http://gpu:8080/inference",
         "http://gpu:8080/v1/models"},
        {"http://gpu:8080/whisper/inference/", "http://gpu:8080/whisper/inference", "http://gpu:8080/whisper/inference",
         "http://gpu:8080/v1/models"},
        {"https://proxy.example/stt", "https://proxy.example/stt", "https://proxy.example/stt/audio/transcriptions",
         "https://proxy.example/stt/models"},
        // Not URLs: kept as typed (trimmed), and nothing is sent.
        {"gpu.example/v1", "gpu.example/v1", "", ""},
        {"  ", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(RemoteEndpoint::normalizedBase(c.typed), c.base);
        EXPECT_EQ(RemoteEndpoint::transcriptionsURL(c.typed).value_or(QUrl()).toString(), c.endpoint);
        EXPECT_EQ(RemoteEndpoint::transcriptionsURL(c.base).value_or(QUrl()).toString(), c.endpoint);
        EXPECT_EQ(RemoteEndpoint::modelsURL(c.typed).value_or(QUrl()).toString(), c.models);
    }
    EXPECT_EQ(RemoteEndpoint::healthURL("http://gpu:8000/v1")->toString(), "http://gpu:8000/health");
}

// One dictation through a stand-in of each kind of server, configured the way
// its documentation tells users to.
class RemoteFlavours : public RemoteTranscription {
protected:
    using Flavour = ServiceStandIn::Flavour;

    struct Setup {
        Config config;
        std::unique_ptr<LocalHttpServer> server;
        std::unique_ptr<ServiceStandIn> standIn;
    };

    // A stand-in on a server of its own, which the built-in services point at.
    Setup setUp(Flavour flavour)
    {
        Setup s;
        s.server = std::make_unique<LocalHttpServer>();
        EXPECT_TRUE(s.server->listen());
        s.standIn = std::make_unique<ServiceStandIn>(flavour, *s.server);
        const QString root = s.server->baseUrl();
        qputenv("SAYVANE_OPENAI_BASE_URL", (root + "/v1").toUtf8());
        qputenv("SAYVANE_GROQ_BASE_URL", (root + "/openai/v1").toUtf8());
        switch (flavour) {
        case Flavour::openai:
            s.config = withProvider(TranscriptionProvider::openai, "sk-team");
            break;
        case Flavour::groq:
            s.config = withProvider(TranscriptionProvider::groq, "gsk_team");
            break;
        case Flavour::speaches:
            s.config = withProvider(TranscriptionProvider::custom, "unused");
            s.config.customBaseURL = root;  // a bare host
            s.config.apiModelOverride = "Systran/faster-whisper-small";
            break;
        case Flavour::vllm:
            s.config = withProvider(TranscriptionProvider::custom, "EMPTY");
            s.config.customBaseURL = root + "/v1";
            s.config.apiModelOverride = "openai/whisper-large-v3";
            break;
        case Flavour::whisperCpp:
            s.config = withProvider(TranscriptionProvider::custom, "none");
            s.config.customBaseURL = root + "/v1/audio/transcriptions";
            break;
        case Flavour::localAI:
            s.config = withProvider(TranscriptionProvider::custom, "local");
            s.config.customBaseURL = root + "/v1/";
            break;
        }
        return s;
    }

    static QList<Flavour> all()
    {
        return {Flavour::openai, Flavour::groq,       Flavour::speaches,
                Flavour::vllm,   Flavour::whisperCpp, Flavour::localAI};
    }
};

TEST_F(RemoteFlavours, ADictationThroughEachServerGivesTheText)
{
    for (const Flavour flavour : all()) {
        SCOPED_TRACE(int(flavour));
        Setup s = setUp(flavour);
        s.standIn->transcript = "Ship the release today.";
        const Outcome outcome = run(s.config);
        ASSERT_TRUE(outcome.result->isSuccess()) << outcome.result->error().message.toStdString();
        EXPECT_EQ(outcome.result->text(), "Ship the release today.");
        ASSERT_EQ(s.standIn->transcriptionRequests().size(), 1);
    }
}

TEST_F(RemoteFlavours, LanguageIsSentExplicitlyAndAutoOnlyToWhisperCpp)
{
    server.setFallback([](const HttpRequest&) { return HttpResponse::json("{\"text\": \"ok\"}"); });
    Config c = withProvider(TranscriptionProvider::custom);
    c.language = "auto";
    c.customBaseURL = server.baseUrl() + "/inference";
    run(c);
    c.customBaseURL = server.baseUrl() + "/v1";
    run(c);
    c.language = "de";
    run(c);
    ASSERT_EQ(server.requestCount(), 3);
    EXPECT_EQ(server.requests()[0].path, "/inference");
    EXPECT_TRUE(fieldsOf(server.requests()[0]).contains("language=auto"));
    EXPECT_FALSE(fieldsOf(server.requests()[1]).join().contains("language="));
    EXPECT_TRUE(fieldsOf(server.requests()[2]).contains("language=de"));
}

TEST_F(RemoteFlavours, EachServersErrorGivesItsMessageInWords)
{
    struct Case {
        Flavour flavour;
        std::function<void(Setup&)> change;  // what goes wrong
        QString message;
    };
    const auto answer = [](HttpResponse response) {
        return [response](Setup& s) { s.standIn->nextAnswer = response; };
    };
    const QList<Case> cases{
        {Flavour::openai, [](Setup& s) { s.config.apiKeys["openai"] = "sk-wrong"; }, "Incorrect API key provided."},
        {Flavour::groq,
         answer(HttpResponse::json(R"({"error":{"message":"Rate limit reached for model","type":"tokens"}})", 429)),
         "Rate limit reached for model"},
        {Flavour::speaches, [](Setup& s) { s.config.apiModelOverride = "whisper-1"; },
         "The server does not have model whisper-1 — choose one of Systran/faster-whisper-small."},
        {Flavour::speaches,
         answer(HttpResponse::json(R"({"detail":[{"loc":["body","file"],"msg":"Field required","type":"missing"}]})",
                                   422)),
         "Field required"},
        {Flavour::vllm, [](Setup& s) { s.config.apiModelOverride = "whisper-1"; },
         "The server does not have model whisper-1 — choose one of openai/whisper-large-v3."},
        {Flavour::vllm,
         answer(HttpResponse::json(
             R"({"object":"error","message":"Maximum clip duration exceeded","type":"BadRequestError","code":400})",
             400)),
         "Maximum clip duration exceeded"},
        {Flavour::whisperCpp, answer(HttpResponse::json(R"({"error":"failed to read audio data"})", 200)),
         "failed to read audio data"},
        {Flavour::whisperCpp, answer(HttpResponse::text(400, "Invalid request")), "Invalid request"},
        {Flavour::localAI,
         answer(HttpResponse::json(R"({"error":{"code":500,"message":"could not load model","type":""}})", 500)),
         "could not load model"},
        {Flavour::localAI, answer(HttpResponse::text(413, "<html>Request Entity Too Large</html>", "text/html")),
         "The recording (0.0 MB) is larger than Custom (OpenAI-compatible) accepts."},
        {Flavour::localAI, [](Setup& s) { s.config.customBaseURL += "wrong/"; },
         "Custom (OpenAI-compatible) has nothing at <root>/v1/wrong/audio/transcriptions (HTTP 404). Check the base "
         "URL in Settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Setup s = setUp(c.flavour);
        c.change(s);
        const Outcome outcome = run(s.config);
        ASSERT_FALSE(outcome.result->isSuccess());
        EXPECT_EQ(outcome.result->error(),
                  Error::sayvane(20, QString(c.message).replace("<root>", s.server->baseUrl())));
    }
}

TEST_F(RemoteTranscription, AnswersInEachFormatGiveTheirText)
{
    struct Case {
        HttpResponse response;
        QString text;
        QString error;  // instead of a text
    };
    const QString failed = "Custom (OpenAI-compatible) request failed (HTTP 200).";
    const QList<Case> cases{
        {HttpResponse::json(R"({"text":" Plain json. "})"), "Plain json.", ""},
        {HttpResponse::text(200, "First line.\nSecond line.\n"), "First line. Second line.", ""},
        {HttpResponse::text(200, " From whisper.cpp \n", "text/html; charset=utf-8"), "From whisper.cpp", ""},
        {HttpResponse::json(R"({"text":" a  b","segments":[{"text":" Verbose one."},{"text":"  and two. "}]})"),
         "Verbose one. and two.", ""},
        {HttpResponse::json(R"({"text":"x","segments":[{"text":"東京"},{"text":"です。"}]})"), "東京です。", ""},
        {HttpResponse::text(200, "<!DOCTYPE html><html><body>Login</body></html>", "text/html"), "", failed},
        {HttpResponse::text(200, "", "text/plain"), "", failed},
        {HttpResponse::text(200, "Service paused", "application/octet-stream"), "", "Service paused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.text + c.error).toStdString());
        server.setFallback([&](const HttpRequest&) { return c.response; });
        const Outcome outcome = run(withProvider(TranscriptionProvider::custom));
        if (!c.error.isEmpty()) {
            EXPECT_EQ(outcome.result->error(), Error::sayvane(20, c.error));
        } else {
            ASSERT_TRUE(outcome.result->isSuccess()) << outcome.result->error().message.toStdString();
            EXPECT_EQ(outcome.result->text(), c.text);
        }
    }
}

TEST_F(RemoteTranscription, UploadsOverTheServiceLimitGoAsFlacOrAreRefusedInWords)
{
    // 25 MB of WAV is a little over 13 minutes at 16 kHz.
    const size_t overLimit = (size_t(25) << 20) / 2 + 16000;
    server.setFallback([](const HttpRequest&) { return HttpResponse::json(R"({"text":"long talk"})"); });

    // Speech with its pauses compresses: the same samples go as FLAC.
    std::vector<float> talk(overLimit, 0.0f);
    for (size_t i = 0; i < talk.size(); i += 7)
        talk[i] = float((i / 7) % 200) / 1000.0f;
    const Outcome flac = run(withProvider(TranscriptionProvider::openai), talk);
    ASSERT_TRUE(flac.result->isSuccess()) << flac.result->error().message.toStdString();
    ASSERT_EQ(server.requestCount(), 1);
    const HttpRequest& upload = server.requests()[0];
    const auto parts = parseMultipart(upload.body, boundaryOf(upload.header("content-type")));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->last().filename, "audio.flac");
    EXPECT_EQ(parts->last().headers.value("content-type"), "audio/flac");
    EXPECT_TRUE(parts->last().data.startsWith("fLaC"));
    EXPECT_LT(parts->last().data.size(), qint64(25) << 20);
    EXPECT_EQ(parts->last().data, FlacEncoder::flacData(talk));

    // Noise does not: refused in words before anything is sent.
    std::vector<float> noise(overLimit);
    std::uint32_t seed = 12345;
    for (float& x : noise) {
        seed = seed * 1664525u + 1013904223u;
        x = float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f;
    }
    for (const TranscriptionProvider provider : {TranscriptionProvider::openai, TranscriptionProvider::groq}) {
        Outcome outcome;
        RemoteTranscriber::transcribe(noise, withProvider(provider), outcome.callback(), context);
        ASSERT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.result->error().message.endsWith("is larger than the 25 MB " + title(provider)
                                                             + " accepts; it was not sent."))
            << outcome.result->error().message.toStdString();
    }
    EXPECT_EQ(server.requestCount(), 1);
}

// Settings' connection test against the same stand-ins.
class ConnectionTest : public RemoteFlavours {
protected:
    RemoteProbe::Report probe(const Config& c, std::chrono::milliseconds within = 5s)
    {
        std::optional<RemoteProbe::Report> report;
        int calls = 0;
        RemoteProbe::probe(
            c, Clock::system(),
            [&](const RemoteProbe::Report& r) {
                ++calls;
                report = r;
            },
            within);
        EXPECT_TRUE(waitUntil([&] { return report.has_value(); }, 8000));
        waitUntil([] { return false; }, 20);
        EXPECT_EQ(calls, 1);
        return report.value_or(RemoteProbe::Report{});
    }
};

TEST_F(ConnectionTest, ListsTheModelsAndSaysWhetherAKeyIsNeeded)
{
    Setup speaches = setUp(Flavour::speaches);
    speaches.standIn->models = {"Systran/faster-whisper-small", "Systran/faster-distil-whisper-large-v3"};
    speaches.config.apiKeys.remove("custom");
    RemoteProbe::Report report = probe(speaches.config);
    EXPECT_TRUE(report.reachable);
    EXPECT_FALSE(report.needsKey);
    EXPECT_EQ(report.models, speaches.standIn->models);
    EXPECT_EQ(report.summary,
              "Custom (OpenAI-compatible) is reachable and offers 2 model(s). No API key is needed. "
              "Its health check says it is well.");

    Setup openai = setUp(Flavour::openai);
    openai.config.apiKeys.remove("openai");
    report = probe(openai.config);
    EXPECT_TRUE(report.reachable);
    EXPECT_TRUE(report.needsKey);
    EXPECT_TRUE(report.models.isEmpty());
    EXPECT_EQ(report.summary, "OpenAI is reachable and needs an API key.");
    openai.config.apiKeys["openai"] = "sk-wrong";
    EXPECT_EQ(probe(openai.config).summary,
              "OpenAI is reachable but did not accept the API key: Incorrect API key provided.");
    openai.config.apiKeys["openai"] = "sk-team";
    report = probe(openai.config);
    EXPECT_EQ(report.models, (QStringList{"whisper-1", "gpt-4o-transcribe"}));
    EXPECT_EQ(report.summary, "OpenAI is reachable and offers 2 model(s).");
    // The key went with the model list only, never to anything else.
    for (const HttpRequest& r : openai.server->requests())
        EXPECT_EQ(r.path, "/v1/models");

    Setup whisperCpp = setUp(Flavour::whisperCpp);
    report = probe(whisperCpp.config);
    EXPECT_TRUE(report.reachable);
    EXPECT_TRUE(report.models.isEmpty());
    EXPECT_EQ(report.summary, "Custom (OpenAI-compatible) is reachable but lists no models; type the model name.");
}

TEST_F(ConnectionTest, AnUnreachableOrSilentHostIsToldInWords)
{
    Setup gone = setUp(Flavour::vllm);
    gone.server->close();
    RemoteProbe::Report report = probe(gone.config);
    EXPECT_FALSE(report.reachable);
    EXPECT_TRUE(report.summary.startsWith("Cannot reach Custom (OpenAI-compatible): Connection refused"))
        << report.summary.toStdString();

    Setup silent = setUp(Flavour::vllm);
    HttpResponse late = HttpResponse::json("{}");
    late.delayMs = 3000;
    silent.server->setFallback([&](const HttpRequest&) { return late; });
    silent.server->route("GET", "/v1/models", late);
    report = probe(silent.config, 300ms);
    EXPECT_FALSE(report.reachable);
    EXPECT_EQ(report.summary, "Custom (OpenAI-compatible) did not answer within 1 seconds.");

    Setup moved = setUp(Flavour::localAI);
    moved.server->route("GET", "/v1/models", HttpResponse::redirect("http://127.0.0.2:9/v1/models"));
    report = probe(moved.config);
    EXPECT_EQ(report.summary,
              "Custom (OpenAI-compatible) redirects to http://127.0.0.2:9/v1/models; Sayvane sends "
              "nothing there. Check the base URL.");

    Config noBase = withProvider(TranscriptionProvider::custom);
    noBase.customBaseURL = "";
    EXPECT_EQ(probe(noBase).summary, "Set the base URL for the custom provider in Settings.");
}

TEST_F(RemoteFlavours, StreamedAnswersShowTheTextSoFarAndEndAtTheFinalEvent)
{
    const QString spoken = "one two three four";
    for (const Flavour flavour : {Flavour::openai, Flavour::speaches, Flavour::vllm, Flavour::whisperCpp}) {
        SCOPED_TRACE(int(flavour));
        Setup s = setUp(flavour);
        s.standIn->transcript = spoken;
        s.standIn->streamTrickleMs = 1;
        // Comments after the final event keep the connection going a while.
        const bool hasFinalEvent = flavour == Flavour::openai || flavour == Flavour::vllm;
        if (hasFinalEvent)
            s.standIn->streamTail = QByteArray(": keep-alive\n\n").repeated(300);
        if (flavour == Flavour::openai)
            s.config.apiModelOverride = "gpt-4o-transcribe";

        QStringList partials;
        std::optional<TranscriptionResult> final;
        int finals = 0;
        qint64 sentAtFinal = 0;
        RemoteTranscriber::transcribe(
            std::vector<float>(160, 0.25f), s.config,
            [&](const TranscriptionResult& r) {
                if (r.isPartial()) {
                    EXPECT_FALSE(final.has_value()) << "a partial after the end";
                    partials.append(r.text());
                    return;
                }
                ++finals;
                final = r;
                sentAtFinal = s.server->bodyBytesSent();
            },
            context);
        ASSERT_TRUE(waitUntil([&] { return final.has_value(); }, 10000));
        waitUntil([] { return false; }, 50);
        EXPECT_EQ(finals, 1);
        ASSERT_TRUE(final->isSuccess()) << final->error().message.toStdString();
        EXPECT_EQ(final->text(), spoken);
        EXPECT_EQ(fieldsOf(s.standIn->transcriptionRequests()[0]).contains("stream=true"), true);
        if (flavour == Flavour::whisperCpp) {
            EXPECT_TRUE(partials.isEmpty());  // it ignored the field and answered as usual
            continue;
        }
        ASSERT_GE(partials.size(), 2);
        EXPECT_EQ(partials.first(), flavour == Flavour::openai ? "one" : flavour == Flavour::vllm ? "one" : "one two");
        for (const QString& p : partials)
            EXPECT_TRUE(spoken.startsWith(p)) << p.toStdString();
        if (hasFinalEvent) {
            EXPECT_LT(sentAtFinal, 2000) << "delivered at the final event, not at the end of the connection";
        }
    }
}

}  // namespace
}  // namespace sayvane::test
