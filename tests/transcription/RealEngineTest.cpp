// The engine driven against the real whisper-server, built from the release
// archive with the tests (tests/support/whisper-engine), and its weightless
// test models, which load and answer with empty text.
#include "EngineFixture.h"

#include "transcription/EngineTuning.h"
#include "transcription/WhisperServerFeatures.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace sayvane::test {
namespace {

QString realServer() { return helperPath(QStringLiteral("whisper-engine/bin/whisper-server")); }
QString testModel(const QString& size)
{
    return helperPath(QStringLiteral("whisper-engine/models/for-tests-ggml-%1.bin").arg(size));
}

QStringList commandLineOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList argv = QString::fromLocal8Bit(file.readAll()).split(QChar(0));
    if (!argv.isEmpty() && argv.last().isEmpty())
        argv.removeLast();
    return argv;
}

int statusOfGet(const QUrl& url)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    waitUntil([&] { return reply->isFinished(); }, 5000);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

class RealEngine : public EngineFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(realServer()).isExecutable()) << "not built: " << realServer().toStdString();
        configure([](Config& c) {
            c.whisperServerPath = realServer();
            c.modelPath = testModel("tiny");
        });
    }

    bool readyAndWarm()
    {
        int warmUps = 0;
        const QMetaObject::Connection counting =
            QObject::connect(engine.get(), &WhisperEngine::warmedUp, engine.get(), [&] { ++warmUps; });
        engine->start();
        // The readiness polls run on the test's clock; the requests' limits
        // too, so that clock stands still while the server computes.
        const bool warm =
            drive([&] { return kind() == Kind::ready; }, 60000) && waitUntil([&] { return warmUps > 0; }, 60000);
        QObject::disconnect(counting);
        return warm
            || (ADD_FAILURE() << "state: " << engine->state().displayText().toStdString() << "\n"
                              << logMessages().join("\n").toStdString(),
                false);
    }
};

TEST_F(RealEngine, LaunchesWithTheFlagsItsHelpListsAndAnswersOnlyBelowTheSecretRoute)
{
    const WhisperServerFeatures features = WhisperServerFeatures::probe(realServer());
    EXPECT_TRUE(features.known);
    EXPECT_TRUE(features.requestPath);
    EXPECT_TRUE(features.threads);
    EXPECT_TRUE(features.noFlashAttention);
    EXPECT_TRUE(features.noLanguageProbabilities);
    EXPECT_TRUE(features.device);
    EXPECT_FALSE(features.noContext);
    EXPECT_FALSE(features.gpuBuild);  // built for the CPU only

    ASSERT_TRUE(readyAndWarm());
    const QString threads = QString::number(EngineTuning::threads(0, EngineTuning::physicalCores()));
    EXPECT_EQ(
        commandLineOf(engine->processId()),
        (QStringList{realServer(), "-m", testModel("tiny"), "--host", "127.0.0.1", "--port", QString::number(port),
                     "--request-path", engine->requestPath(), "-t", threads, "-nfa", "-nlp"}));
    EXPECT_EQ(statusOfGet(engine->routeURL("/health")), 200);
    EXPECT_EQ(statusOfGet(engine->baseURL().toString() + "/health"), 404);
    EXPECT_EQ(statusOfGet(engine->baseURL().toString() + "/"), 404);
    EXPECT_TRUE(logMessages().filter(QRegularExpression("^engine: warm-up transcription of 1 s took \\d+ ms$")).size()
                == 1)
        << logMessages().join('\n').toStdString();
}

TEST_F(RealEngine, ARequestWithEveryFieldIsAnsweredAndAnEmptyAnswerIsNoText)
{
    configure([](Config& c) {
        c.language = "de";
        c.customVocabulary = "Sayvane, Qt";
        c.fasterShortDictations = true;
    });
    ASSERT_TRUE(readyAndWarm());
    for (const char* language : {"de", "auto"}) {
        configure([&](Config& c) { c.language = language; });
        Outcome outcome;
        std::vector<float> samples(16000 * 3);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.3f * static_cast<float>(std::sin(static_cast<double>(i) * 0.05));
        engine->transcribe(samples, settingsRequest(), outcome.callback());
        ASSERT_TRUE(waitUntil([&] { return outcome.done(); }, 30000));
        ASSERT_TRUE(outcome.result->isSuccess()) << outcome.result->error().message.toStdString();
        EXPECT_EQ(outcome.result->text(), "");
        EXPECT_TRUE(outcome.result->engineMs().has_value());
    }
    // The server did not refuse any field.
    QFile log(Log::dir() + "/whisper-server.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray output = log.readAll();
    EXPECT_FALSE(output.contains("error:")) << output.toStdString();
}

TEST_F(RealEngine, LoadSwitchesTheModelWithoutARestart)
{
    ASSERT_TRUE(readyAndWarm());
    const qint64 pid = engine->processId();
    QStringList warmed;
    QObject::connect(engine.get(), &WhisperEngine::warmedUp, engine.get(),
                     [&](const QString& model, qint64) { warmed.append(model); });
    std::optional<std::optional<Error>> loaded;
    engine->loadModel(testModel("base"), [&](std::optional<Error> error) { loaded = error; });
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }, 60000));
    ASSERT_FALSE(loaded->has_value()) << (*loaded)->message.toStdString();
    ASSERT_TRUE(waitUntil([&] { return warmed.size() == 1; }, 60000));
    EXPECT_EQ(engine->loadedModel(), testModel("base"));
    EXPECT_EQ(warmed, QStringList{testModel("base")});
    EXPECT_EQ(engine->processId(), pid);
    EXPECT_EQ(kind(), Kind::ready);

    // A file that is not there is refused, and the server keeps its model.
    loaded.reset();
    engine->loadModel(modelPath + ".missing", [&](std::optional<Error> error) { loaded = error; });
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }, 20000));
    ASSERT_TRUE(loaded->has_value());
    EXPECT_EQ((*loaded)->message.toStdString(), "whisper-server could not load model.bin.missing: Invalid request");
    EXPECT_EQ(engine->loadedModel(), testModel("base"));
    EXPECT_EQ(engine->processId(), pid);
}

}  // namespace
}  // namespace sayvane::test
