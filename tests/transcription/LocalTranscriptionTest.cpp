// Requests to the local engine, read back from the stand-in's record.
#include "EngineFixture.h"

#include "audio/WavEncoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace sayvane::test {
namespace {

using LocalTranscription = EngineFixture;

std::vector<float> someSamples(int n)
{
    std::vector<float> samples(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        samples[static_cast<size_t>(i)] = static_cast<float>((i % 200) - 100) / 100.0f;
    return samples;
}

TEST_F(LocalTranscription, BodyIsTheMultipartFormByteForByte)
{
    standIn.control(QJsonObject{{"recordBodies", true}});
    configure([](Config& c) {
        c.language = "auto";
        c.customVocabulary = "Sayvane, Qt, \"quoted\"";
    });
    ASSERT_TRUE(startAndWaitReady());
    const std::vector<float> samples = someSamples(1600);
    Outcome outcome;
    engine->transcribe(samples, settingsRequest(), outcome.callback());
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    ASSERT_TRUE(outcome.result->isSuccess()) << outcome.result->error().message.toStdString();
    EXPECT_EQ(outcome.result->text(), "hello world");

    const QList<QJsonObject> sent = posts();
    ASSERT_EQ(sent.size(), 1);
    const QString contentType = sent[0]["headers"].toObject()["content-type"].toString();
    const QRegularExpression form(
        "^multipart/form-data; boundary=(sayvane-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$");
    const auto match = form.match(contentType);
    ASSERT_TRUE(match.hasMatch()) << contentType.toStdString();
    const QByteArray b = match.captured(1).toLatin1();

    QByteArray expected;
    auto field = [&](const QByteArray& name, const QByteArray& value) {
        expected += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    field("response_format", "verbose_json");
    field("temperature", "0.0");
    field("temperature_inc", "0.2");
    field("language", "auto");  // sent also when automatic
    field("prompt", "Sayvane, Qt, \"quoted\"");
    field("no_context", "true");
    field("no_language_probabilities", "true");
    field("audio_ctx", "0");
    expected += "--" + b
        + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"audio.wav\"\r\n"
          "Content-Type: audio/wav\r\n\r\n";
    expected += WavEncoder::wavData(samples);
    expected += "\r\n--" + b + "--\r\n";
    EXPECT_EQ(QByteArray::fromBase64(sent[0]["bodyBase64"].toString().toLatin1()), expected);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.onMainThread);

    // Every field goes with every request, so nothing of the last one is
    // carried over: an empty prompt without vocabulary. A second request has
    // a new boundary.
    configure([](Config& c) {
        c.language = "de";
        c.customVocabulary.clear();
    });
    Outcome second;
    engine->transcribe(someSamples(10), settingsRequest(), second.callback());
    ASSERT_TRUE(waitUntil([&] { return second.done(); }));
    const QList<QJsonObject> again = posts();
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(partSummary(again[1]),
              (QStringList{"response_format=verbose_json", "temperature=0.0", "temperature_inc=0.2", "language=de",
                           "prompt=", "no_context=true", "no_language_probabilities=true", "audio_ctx=0",
                           "file;audio.wav;audio/wav;64"}));
    EXPECT_NE(again[1]["headers"].toObject()["content-type"].toString(), contentType);
}

// Each dictation asks in its own profile's language and words; a request
// waiting for the engine keeps its own, whatever the settings say by then.
TEST_F(LocalTranscription, EachRequestSendsItsOwnLanguageAndPrompt)
{
    configure([](Config& c) {
        c.language = "en";
        c.customVocabulary = "Sayvane";
    });
    engine->start();
    Outcome waiting;
    engine->transcribe(someSamples(100), TranscriptionRequest{"de", "Grüße, Orvanel", {}}, waiting.callback());
    ASSERT_EQ(kind(), Kind::starting);
    configure([](Config& c) { c.language = "fr"; });
    ASSERT_TRUE(drive([&] { return waiting.done(); }));
    Outcome automatic, general;
    engine->transcribe(someSamples(100), TranscriptionRequest{"auto", "", {}}, automatic.callback());
    ASSERT_TRUE(waitUntil([&] { return automatic.done(); }));
    engine->transcribe(someSamples(100), settingsRequest(), general.callback());
    ASSERT_TRUE(waitUntil([&] { return general.done(); }));

    const QList<QJsonObject> sent = posts();
    ASSERT_EQ(sent.size(), 3);
    const auto fields = [](const QJsonObject& request) {
        QStringList kept;
        for (const QString& field : partSummary(request))
            if (field.startsWith("language=") || field.startsWith("prompt="))
                kept << field;
        return kept;
    };
    EXPECT_EQ(fields(sent[0]), (QStringList{"language=de", "prompt=Grüße, Orvanel"}));
    EXPECT_EQ(fields(sent[1]), (QStringList{"language=auto", "prompt="}));
    EXPECT_EQ(fields(sent[2]), (QStringList{"language=fr", "prompt=Sayvane"})) << "the settings' own";
}

TEST_F(LocalTranscription, TheStatusComesFirstThenTheTextString)
{
    ASSERT_TRUE(startAndWaitReady());
    const QString unexpected = "Unexpected response from whisper-server.";
    struct Case {
        QJsonObject inference;
        std::optional<QString> text;  // success with this text, else code 11 with `message`
        QString message;
    };
    const QList<Case> cases{
        {QJsonObject{{"body", "{\"text\": \"  word  \"}"}}, QString("word"), {}},
        // Said into the microphone, not made up for silence: a plain answer has no doubt in it.
        {QJsonObject{{"body", "{\"text\": \" Thank you.\\n\"}"}}, QString("Thank you."), {}},
        {QJsonObject{{"body", "{\"text\": 5}"}}, std::nullopt, unexpected},
        {QJsonObject{{"body", "{\"result\": \"x\"}"}}, std::nullopt, unexpected},
        {QJsonObject{{"body", "[\"text\"]"}}, std::nullopt, unexpected},
        {QJsonObject{{"body", "{\"text\": \"unterminated"}}, std::nullopt, unexpected},
        {QJsonObject{{"body", ""}}, std::nullopt, unexpected},
        // An error status is a failure even with a text in the body.
        {QJsonObject{{"body", "{\"text\": \" ok\"}"}, {"status", 500}}, std::nullopt,
         "whisper-server failed (HTTP 500)."},
        {QJsonObject{{"body", "Invalid request"}, {"status", 400}, {"contentType", "text/plain"}}, std::nullopt,
         "whisper-server failed (HTTP 400): Invalid request"},
        {QJsonObject{{"body", "{\"error\": \"failed to read audio\"}"}, {"status", 500}}, std::nullopt,
         "whisper-server failed (HTTP 500): failed to read audio"},
        // Older releases answer some errors with status 200, and may keep a text.
        {QJsonObject{{"body", "{\"error\": \"failed to read audio\", \"text\": \" stale\"}"}}, std::nullopt,
         "whisper-server failed: failed to read audio"},
        {QJsonObject{{"body", "{\"error\": {}}"}}, std::nullopt, "whisper-server failed."},
        // A verbose answer: its segments, not its text, are the transcript.
        {QJsonObject{{"body",
                      "{\"text\": \" a\\n b\\n\", \"segments\": [{\"text\": \" One.\"}, "
                      "{\"text\": \" Two.\", \"no_speech_prob\": 0.9, \"avg_logprob\": -0.2}]}"}},
         QString("One. Two."),
         {}},
        {QJsonObject{{"body", "{\"text\": \" ok\"}"},
                     {"status", 307},
                     {"headers", QJsonObject{{"Location", "http://192.0.2.1:9/inference"}}}},
         std::nullopt, "whisper-server redirected the request to http://192.0.2.1:9/inference; it was not sent there."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inference["body"].toString().toStdString());
        standIn.control(QJsonObject{{"inference", c.inference}});
        Outcome outcome;
        engine->transcribe(someSamples(100), settingsRequest(), outcome.callback());
        ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
        waitUntil([] { return false; }, 20);
        EXPECT_EQ(outcome.calls, 1);
        if (c.text) {
            ASSERT_TRUE(outcome.result->isSuccess());
            EXPECT_EQ(outcome.result->text(), *c.text);
        } else {
            ASSERT_FALSE(outcome.result->isSuccess());
            EXPECT_EQ(outcome.result->error(), Error::sayvane(11, c.message));
        }
    }
    EXPECT_EQ(posts().size(), cases.size());  // one upload each, nothing followed
}

TEST_F(LocalTranscription, SilentSegmentsAreLeftOutAndNothingLeftIsNoText)
{
    ASSERT_TRUE(startAndWaitReady());
    struct Case {
        QJsonArray segments;
        QString text;
    };
    auto seg = [](const char* text, double noSpeech, double logProb) {
        return QJsonObject{{"text", text}, {"no_speech_prob", noSpeech}, {"avg_logprob", logProb}};
    };
    const QList<Case> cases{
        {{seg(" Send it.", 0.02, -0.3), seg(" Thank you.", 0.95, -1.4)}, "Send it."},
        {{seg(" [BLANK_AUDIO]", 0.2, -0.5)}, ""},
        {{seg(" you", 0.8, -1.2)}, ""},
        {{seg(" First.", 0.01, -0.2), seg(" And after a pause, more.", 0.3, -0.6)}, "First. And after a pause, more."},
        // A phrase models make up for silence is dropped only where the engine doubted it.
        {{seg(" Thank you.", 0.03, -0.25)}, "Thank you."},
        {{seg(" Thank you.", 0.7, -0.4)}, ""},
        {{seg(" Thank you.", 0.1, -1.1)}, ""},
        {{seg(" Thank you very much.", 0.01, -0.2), seg(" [BLANK_AUDIO]", 0.2, -0.5)}, ""},
    };
    for (const Case& c : cases) {
        standIn.control(QJsonObject{{"segments", c.segments}});
        Outcome outcome;
        engine->transcribe(someSamples(32000), settingsRequest(), outcome.callback());
        ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
        ASSERT_TRUE(outcome.result->isSuccess()) << outcome.result->error().message.toStdString();
        EXPECT_EQ(outcome.result->text(), c.text);
    }
    // A quiet recording is evidence enough on its own.
    standIn.control(QJsonObject{{"segments", QJsonArray{seg(" Thank you.", 0.03, -0.25)}}});
    Outcome quiet;
    engine->transcribe(std::vector<float>(32000, 0.004f), settingsRequest(), quiet.callback());
    ASSERT_TRUE(waitUntil([&] { return quiet.done(); }));
    ASSERT_TRUE(quiet.result->isSuccess());
    EXPECT_EQ(quiet.result->text(), "");
}

TEST_F(LocalTranscription, FasterShortDictationsSizeTheEncoderWindowToTheRecording)
{
    ASSERT_TRUE(startAndWaitReady());
    auto windowFor = [&](int samples) {
        Outcome outcome;
        engine->transcribe(someSamples(samples), settingsRequest(), outcome.callback());
        waitUntil([&] { return outcome.done(); });
        return partSummary(posts().last()).filter("audio_ctx=").value(0);
    };
    EXPECT_EQ(windowFor(16000 * 3), "audio_ctx=0");  // off: the whole window
    configure([](Config& c) { c.fasterShortDictations = true; });
    EXPECT_EQ(windowFor(16000 * 3), "audio_ctx=512");
    EXPECT_EQ(windowFor(16000 * 12), "audio_ctx=700");
    EXPECT_EQ(windowFor(16000 * 40), "audio_ctx=1500");
}

TEST_F(LocalTranscription, ATricklingAnswerEndsAtTheDeadlineThatGrowsWithTheRecording)
{
    ASSERT_TRUE(startAndWaitReady());
    // The fixture's base limit is 10 s; three seconds of audio add six.
    EXPECT_EQ(engine->inferenceLimit(48000), 16s);
    EXPECT_EQ(engine->inferenceLimit(16000 * 600), 10s + 1200s);
    standIn.control(QJsonObject{{"inference", QJsonObject{{"trickleMs", 100}}}});
    Outcome outcome;
    engine->transcribe(std::vector<float>(48000, 0.1f), settingsRequest(), outcome.callback());
    ASSERT_TRUE(waitUntil([&] { return posts().size() == 1; }));
    waitUntil([] { return false; }, 300);  // a few bytes have arrived
    clock.advance(15999ms);
    waitUntil([] { return false; }, 20);
    EXPECT_FALSE(outcome.done());
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.result->error(), Error::sayvane(13, "The transcription took longer than 16 seconds."));
}

TEST_F(LocalTranscription, AnOversizedAnswerIsRejected)
{
    ASSERT_TRUE(startAndWaitReady());
    standIn.control(QJsonObject{{"inference", QJsonObject{{"generatedBytes", 200 << 20}}}});
    Outcome outcome;
    engine->transcribe(someSamples(100), settingsRequest(), outcome.callback());
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }, 3000));
    EXPECT_EQ(outcome.result->error(), Error::sayvane(11, "whisper-server sent an answer larger than 4 MB."));
}

TEST_F(LocalTranscription, RequestsShareAKeptAliveConnectionAndSurviveItsClosing)
{
    ASSERT_TRUE(startAndWaitReady());
    for (int i = 0; i < 3; ++i) {
        Outcome outcome;
        engine->transcribe(someSamples(100), settingsRequest(), outcome.callback());
        ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
        ASSERT_TRUE(outcome.result->isSuccess());
    }
    QList<QJsonObject> sent = posts();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0]["connection"], sent[1]["connection"]);
    EXPECT_EQ(sent[1]["connection"], sent[2]["connection"]);

    // The server closes the connection right after answering, and the next
    // request is made before that close has been noticed: it goes once more
    // on a new connection, and only once.
    standIn.control(QJsonObject{{"inference", QJsonObject{{"closeAfter", true}}}});
    Outcome first;
    Outcome second;
    engine->transcribe(someSamples(100), settingsRequest(), [&](const TranscriptionResult& r) {
        first.callback()(r);
        engine->transcribe(someSamples(100), settingsRequest(), second.callback());
    });
    ASSERT_TRUE(waitUntil([&] { return second.done(); }));
    EXPECT_TRUE(first.result->isSuccess());
    ASSERT_TRUE(second.result->isSuccess()) << second.result->error().message.toStdString();
    sent = posts();
    ASSERT_EQ(sent.size(), 5);
    EXPECT_NE(sent[4]["connection"], sent[3]["connection"]);
}

TEST_F(LocalTranscription, StoppedOrFailedFailsBeforeReturning)
{
    Outcome outcome;
    engine->transcribe(someSamples(10), settingsRequest(), outcome.callback());
    ASSERT_EQ(outcome.calls, 1);  // before transcribe returned
    EXPECT_EQ(outcome.result->error(), Error::sayvane(10, "Transcription engine is not ready yet."));
    EXPECT_EQ(outcome.result->error().domain, "Sayvane");

    configure([](Config& c) { c.modelPath = "/nonexistent/model.bin"; });
    engine->start();
    ASSERT_EQ(kind(), Kind::failed);
    Outcome failed;
    engine->transcribe(someSamples(10), settingsRequest(), failed.callback());
    ASSERT_EQ(failed.calls, 1);
    EXPECT_EQ(failed.result->error().code, 10);
}

TEST_F(LocalTranscription, WhileStartingItWaitsThenSends)
{
    standIn.control(QJsonObject{{"listenDelayMs", 300}});
    engine->start();
    Outcome outcome;
    const QDateTime asked = clock.now();
    engine->transcribe(someSamples(100), settingsRequest(), outcome.callback());
    EXPECT_EQ(engine->lastActivity(), asked);
    EXPECT_FALSE(outcome.done());
    ASSERT_TRUE(drive([&] { return outcome.done(); }));
    ASSERT_TRUE(outcome.result->isSuccess());
    EXPECT_EQ(outcome.result->text(), "hello world");
    EXPECT_TRUE(outcome.onMainThread);
    clock.advance(100s);
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(posts().size(), 1);
    // The waiting dictation went first, instead of the warm-up.
    EXPECT_TRUE(standIn.warmUps(engine->requestPath() + "/inference").isEmpty());
}

TEST_F(LocalTranscription, IdleEngineIsWokenByARequest)
{
    configure([](Config& c) { c.idleUnloadMinutes = 1; });
    ASSERT_TRUE(startAndWaitReady());
    clock.advance(121s);
    ASSERT_EQ(kind(), Kind::idle);
    Outcome outcome;
    engine->transcribe(someSamples(100), settingsRequest(), outcome.callback());
    EXPECT_EQ(kind(), Kind::starting);
    ASSERT_TRUE(drive([&] { return outcome.done(); }));
    EXPECT_TRUE(outcome.result->isSuccess());
    EXPECT_EQ(standIn.starts().size(), 2);
}

TEST_F(LocalTranscription, ModelThatNeverLoadsIsCode12AfterTheReadinessLimit)
{
    standIn.control(QJsonObject{{"listenDelayMs", 600000}});
    engine->start();
    Outcome outcome;
    engine->transcribe(someSamples(100), settingsRequest(), outcome.callback());
    clock.advance(WhisperEngine::kReadinessLimit - 500ms);
    EXPECT_FALSE(outcome.done());
    clock.advance(500ms);
    ASSERT_TRUE(outcome.done());
    EXPECT_EQ(outcome.result->error(), Error::sayvane(12, "The model took too long to load."));
}

TEST_F(LocalTranscription, ARequestWaitsOutARestartAfterACrash)
{
    // Crashed while loading, and while ready: either way the request waits
    // for the automatic restart and is sent to the new server.
    for (const bool loading : {true, false}) {
        SCOPED_TRACE(loading ? "while loading" : "while ready");
        engine->stop();
        standIn.control(QJsonObject{{"listenDelayMs", loading ? 600000 : 0}});
        engine->start();
        if (!loading) {
            ASSERT_TRUE(drive([&] { return kind() == Kind::ready; }));
        }
        Outcome outcome;
        if (loading)
            engine->transcribe(someSamples(100), settingsRequest(), outcome.callback());
        ASSERT_TRUE(crashServer());
        if (!loading)
            engine->transcribe(someSamples(100), settingsRequest(), outcome.callback());
        EXPECT_TRUE(engine->isRestarting());
        EXPECT_FALSE(outcome.done());
        standIn.control({});
        ASSERT_TRUE(drive([&] { return outcome.done(); }));
        ASSERT_TRUE(outcome.result->isSuccess()) << outcome.result->error().message.toStdString();
        EXPECT_EQ(outcome.result->text(), "hello world");
        EXPECT_EQ(outcome.calls, 1);
    }
}

TEST_F(LocalTranscription, StopWhileWaitingIsNotReady)
{
    standIn.control(QJsonObject{{"listenDelayMs", 600000}});
    engine->start();
    ASSERT_TRUE(waitUntil([&] { return standIn.starts().size() == 1; }));
    Outcome outcome;
    engine->transcribe(someSamples(100), settingsRequest(), outcome.callback());
    ASSERT_TRUE(crashServer());
    engine->stop();  // no restart comes now
    clock.advance(500ms);
    ASSERT_TRUE(outcome.done());
    EXPECT_EQ(outcome.result->error(), Error::sayvane(10, "Transcription engine is not ready."));
    clock.advance(3s);
    EXPECT_EQ(outcome.calls, 1);
}

TEST_F(LocalTranscription, TransportErrorsPassThrough)
{
    ASSERT_TRUE(startAndWaitReady());
    standIn.control(QJsonObject{{"crashOn", "/inference"}});
    Outcome outcome;
    engine->transcribe(someSamples(100), settingsRequest(), outcome.callback());
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    ASSERT_FALSE(outcome.result->isSuccess());
    EXPECT_NE(outcome.result->error().domain, "Sayvane");
    EXPECT_FALSE(outcome.result->error().message.isEmpty());
}

}  // namespace
}  // namespace sayvane::test
