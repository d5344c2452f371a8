// The engine against the stand-in whisper-server, launched as its real child.
#include "EngineFixture.h"

#include "transcription/EngineTuning.h"
#include "transcription/FlashAttentionTrials.h"

#include "config/Log.h"
#include "core/Paths.h"
#include "core/PlatformTexts.h"
#include "support/ScopedEnv.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"
#include "support/http/LocalHttpServer.h"
#include "transcription/ListeningSockets.h"
#include "transcription/WhisperEngineControl.h"

#include <QDir>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <vector>

namespace sayvane::test {
namespace {

QStringList argvOf(const QJsonObject& start)
{
    QStringList list;
    for (const QJsonValue& v : start.value("argv").toArray())
        list.append(v.toString());
    return list;
}

// ---- stale servers ---------------------------------------------------------

TEST(StaleServerKill, EndsOnlyServersByNameListeningOnThatPort)
{
    StandIn standIn;
    // Every stand-in that binds shares its port, so that more than one
    // program can listen on the same one.
    standIn.control(QJsonObject{{"sharePort", true}});
    const QString model = TestHome::current()->path() + "/model.bin";
    QFile(model).open(QIODevice::WriteOnly);
    const int port = freePortWithFreeExtension(1);
    const QString p = QString::number(port);

    // Other programs with whisper-server and the port in their command
    // line: the stand-in under another name.
    QTemporaryDir dir;
    const QString notes = dir.filePath("notes-whisper-server");
    ASSERT_TRUE(QFile::copy(StandIn::path(), notes));
    QFile neverBinds(dir.filePath("never-binds.json"));
    ASSERT_TRUE(neverBinds.open(QIODevice::WriteOnly));
    neverBinds.write(R"({"listenDelayMs": 600000})");
    neverBinds.close();

    struct Row {
        const char* what;
        QString program;
        QString port;
        bool binds;
        bool ended;
    };
    const Row rows[] = {
        {"a whisper-server listening on the port", StandIn::path(), p, true, true},
        {"another program listening on the port", notes, p, true, false},
        {"another program that never binds the port", notes, p, false, false},
        {"a whisper-server on another port", StandIn::path(), p + "1", true, false},
    };
    std::vector<std::unique_ptr<QProcess>> processes;
    QList<qint64> toEnd, stayOnPort;
    int binding = 0;
    for (const Row& row : rows) {
        auto process = std::make_unique<QProcess>();
        if (!row.binds) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("SAYVANE_STANDIN_CONTROL", neverBinds.fileName());
            process->setProcessEnvironment(env);
        }
        process->start(row.program, {"-m", model, "--host", "127.0.0.1", "--port", row.port, "--no-timestamps"});
        ASSERT_TRUE(process->waitForStarted()) << row.what;
        binding += row.binds ? 1 : 0;
        if (row.ended)
            toEnd.append(process->processId());
        else if (row.binds && row.port == p)
            stayOnPort.append(process->processId());
        processes.push_back(std::move(process));
    }
    ASSERT_TRUE(waitUntil([&] { return standIn.listening() == binding && standIn.starts().size() == 4; }));

    const QList<qint64> ended = WhisperEngine::killStaleServers(port);

    EXPECT_EQ(ended, toEnd);
    // The ended one had let go of the port when the call returned.
    EXPECT_EQ(ListeningSockets::holders(port), stayOnPort);
    for (size_t i = 0; i < processes.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        QProcess& process = *processes[i];
        if (rows[i].ended) {
            EXPECT_TRUE(process.waitForFinished(5000));
            EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);  // SIGTERM
        } else {
            EXPECT_FALSE(process.waitForFinished(100));
            process.kill();
            process.waitForFinished();
        }
    }
}

TEST(StaleServerKill, AServerThatIgnoresTerminateIsKilledAfterTheGrace)
{
    StandIn standIn;
    standIn.control(QJsonObject{{"ignoreSigterm", true}});
    const QString model = TestHome::current()->path() + "/model.bin";
    QFile(model).open(QIODevice::WriteOnly);
    const int port = freePort();
    QProcess stubborn;
    stubborn.start(StandIn::path(), {"-m", model, "--port", QString::number(port)});
    ASSERT_TRUE(waitUntil([&] { return standIn.listening() == 1; }));

    EXPECT_EQ(WhisperEngine::killStaleServers(port, 200ms).size(), 1);
    EXPECT_TRUE(stubborn.waitForFinished(2000));
    EXPECT_FALSE(ListeningSockets::inUse(port));
}

TEST(ListeningSocketsTable, ReadsLoopbackListenersOfThePortOnly)
{
    // Lines as /proc/net/tcp and tcp6 print them (port 8698 is 21FA).
    const QByteArray head = "   0: ";
    const QByteArray tail =
        " 00000000:00000000 00:00000000 00000000  1000        0 4242 1 0000000000000000 100 0 0 10 0";
    struct Row {
        QByteArray local;
        QByteArray state;
        quint64 inode;
    };
    const QList<Row> rows{
        {"0100007F:21FA 00000000:0000", "0A", 4242},  // 127.0.0.1, listening
        {"00000000:21FA 00000000:0000", "0A", 4242},  // any address
        {"0100007F:21FA 0100007F:9C40", "01", 0},     // a connection, not a listener
        {"0200007F:21FA 00000000:0000", "0A", 0},     // 127.0.0.2
        {"0100007F:21FB 00000000:0000", "0A", 0},     // another port
        {"00000000000000000000000000000000:21FA 00000000000000000000000000000000:0000", "0A", 4242},  // ::
        {"0000000000000000FFFF00000100007F:21FA 00000000000000000000000000000000:0000", "0A", 4242},
        {"00000000000000000000000001000000:21FA 00000000000000000000000000000000:0000", "0A", 0},  // ::1
    };
    for (const Row& row : rows)
        EXPECT_EQ(ListeningSockets::listeningInode(head + row.local + ' ' + row.state + tail, 8698), row.inode)
            << row.local.constData();
    EXPECT_EQ(ListeningSockets::listeningInode("  sl  local_address rem_address   st", 8698), 0u);
}

// ---- launching and readiness ----------------------------------------------

using WhisperEngineTest = EngineFixture;

TEST_F(WhisperEngineTest, StartLaunchesTheExactCommandLineAndBecomesReady)
{
    EXPECT_EQ(engine->state(), WhisperEngine::State::stopped());
    QList<WhisperEngine::State> seen;
    engine->setOnStateChange([&](const WhisperEngine::State& s) { seen.append(s); });

    ASSERT_TRUE(startAndWaitReady());
    engine->start();  // ready: nothing happens

    const QList<QJsonObject> starts = standIn.starts();
    ASSERT_EQ(starts.size(), 1);
    const QString secret = engine->requestPath();
    EXPECT_TRUE(QRegularExpression("^/[0-9a-f]{32}$").match(secret).hasMatch()) << secret.toStdString();
    // The stand-in takes v1.9.3's flags: threads, flash attention off (a CPU
    // build), no language probabilities; never --no-timestamps.
    const QString threads = QString::number(EngineTuning::threads(0, EngineTuning::physicalCores()));
    EXPECT_EQ(argvOf(starts[0]),
              (QStringList{StandIn::path(), "-m", modelPath, "--host", "127.0.0.1", "--port", QString::number(port),
                           "--request-path", secret, "-t", threads, "-nfa", "-nlp"}));
    // Readiness asks below the secret route only.
    EXPECT_FALSE(standIn.requests("GET", secret + "/").isEmpty());
    EXPECT_TRUE(standIn.requests("GET", "/").isEmpty());
    EXPECT_EQ(starts[0].value("pid").toInteger(), engine->processId());
    EXPECT_EQ(seen, (QList{WhisperEngine::State::starting(), WhisperEngine::State::ready()}));
    EXPECT_EQ(states, seen);
    EXPECT_EQ(engine->baseURL().toString(), "http://127.0.0.1:" + QString::number(port));
    EXPECT_EQ(engine->lastActivity(), clock.now());

    const QStringList log = logMessages();
    const QStringList expected{"engine: Loading model…",
                               "engine: launched whisper-server pid=" + QString::number(engine->processId()),
                               "engine: Ready", "engine: warm-up transcription of 1 s took 0 ms"};
    EXPECT_EQ(log, expected);
}

TEST_F(WhisperEngineTest, WithTheVoiceActivityModelTenArguments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("vendor/ggml-silero-v5.1.2.bin"), "vad"));
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const bool ready = startAndWaitReady();
    QDir::setCurrent(saved);
    ASSERT_TRUE(ready);
    const QStringList argv = argvOf(standIn.starts().value(0));
    ASSERT_EQ(argv.size(), 16);  // the program and fifteen arguments
    EXPECT_EQ(argv.mid(13), (QStringList{"--vad", "--vad-model", dir.path() + "/vendor/ggml-silero-v5.1.2.bin"}));
}

TEST_F(WhisperEngineTest, OnlyTheFlagsTheServersHelpListsArePassed)
{
    struct Case {
        const char* release;
        QStringList flags;     // what the stand-in takes
        qint64 engineThreads;  // the setting
        QStringList expected;  // the arguments after the secret route
    };
    const QString automatic = QString::number(EngineTuning::threads(0, EngineTuning::physicalCores()));
    const QList<Case> cases{
        // Context is kept by default there: -nc; no -nfa or -nlp to pass.
        {"v1.8.2-like", {"-t", "-nc", "--request-path", "-fa", "-nt"}, 0, {"-t", automatic, "-nc"}},
        {"v1.9.3, three threads chosen",
         {"-t", "--request-path", "-nfa", "-nlp", "-fa"},
         3,
         {"-t", "3", "-nfa", "-nlp"}},
        {"nothing but the route", {"--request-path"}, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        standIn.control(QJsonObject{{"flags", QJsonArray::fromStringList(c.flags)}});
        configure([&](Config& config) { config.engineThreads = c.engineThreads; });
        ASSERT_TRUE(startAndWaitReady());
        const QStringList argv = argvOf(standIn.starts().last());
        EXPECT_EQ(argv.mid(9), c.expected);
        engine->stop();
    }

    // A server without the secret route is not launched, and the message
    // names the release it takes.
    standIn.control(QJsonObject{{"flags", QJsonArray{"-t", "-nc"}}});
    const qsizetype launched = standIn.starts().size();
    engine->start();
    EXPECT_EQ(engine->state(),
              WhisperEngine::State::failed(Paths::withTilde(StandIn::path())
                                           + " is too old: Sayvane needs whisper.cpp v1.9.3 or later (for "
                                             "--request-path)."));
    EXPECT_EQ(standIn.starts().size(), launched);
}

TEST_F(WhisperEngineTest, AGpuBuildThatFailsOnItsGpuRunsOnceOnTheProcessorWithANotice)
{
    // A GPU build: its backend library lies beside it.
    const QString dir = TestHome::current()->path() + QStringLiteral("/gpu");
    QDir().mkpath(dir);
    ASSERT_TRUE(QFile::link(StandIn::path(), dir + QStringLiteral("/whisper-server")));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/libggml-vulkan.so"), {}));
    configure([&](Config& c) {
        c.whisperServerPath = dir + QStringLiteral("/whisper-server");
        c.engineDevice = 1;  // the second graphics device
    });
    standIn.control(QJsonObject{{"gpuFails", true}});
    QStringList reasons;
    QObject::connect(engine.get(), &WhisperEngine::fellBackToCpu, engine.get(),
                     [&](const QString& reason) { reasons << reason; });

    ASSERT_TRUE(startAndWaitReady());
    EXPECT_EQ(reasons, QStringList{"it ended with status 1 while loading the model"});
    EXPECT_TRUE(engine->runsOnCpuInstead());
    const QList<QJsonObject> starts = standIn.starts();
    ASSERT_EQ(starts.size(), 2);
    // On the GPU flash attention keeps its default; on the processor it is off.
    EXPECT_FALSE(argvOf(starts[0]).contains("-ng"));
    EXPECT_FALSE(argvOf(starts[0]).contains("-nfa"));
    EXPECT_EQ(argvOf(starts[0]).mid(argvOf(starts[0]).indexOf("-dev"), 2), (QStringList{"-dev", "1"}));
    EXPECT_FALSE(argvOf(starts[1]).contains("-dev"));
    EXPECT_TRUE(argvOf(starts[1]).contains("-ng"));
    EXPECT_TRUE(argvOf(starts[1]).contains("-nfa"));
    EXPECT_EQ(crashLines(), 0);
    EXPECT_EQ(WhisperEngineControl(*engine).deviceText(), "Processor (CPU)");

    // Once: a crash on the processor is a crash, restarted on the processor.
    ASSERT_TRUE(crashServer());
    EXPECT_EQ(engine->state(), WhisperEngine::State::failed("whisper-server crashed — restarting…"));
    ASSERT_TRUE(drive([&] { return kind() == Kind::ready; }));
    EXPECT_TRUE(argvOf(standIn.starts().last()).contains("-ng"));
    EXPECT_EQ(reasons.size(), 1);
}

class FlashAttentionTrialTest : public EngineFixture {
protected:
    // Waits for the launch to be ready (the stand-in holds every answer for
    // a second) and lets the warm-up that follows take `warmUpMs` on the
    // engine's clock; `warmUps` is how many there have been then.
    bool startWithWarmUpOf(int warmUps, qint64 warmUpMs)
    {
        if (!drive([&] { return kind() == Kind::ready; }))
            return false;
        clock.advance(std::chrono::milliseconds(warmUpMs));
        return waitUntil([&] { return standIn.warmUps(engine->requestPath() + "/inference").size() == 1; }, 5000)
            && waitUntil([&] { return logMessages().filter("engine: warm-up transcription").size() == warmUps; }, 5000);
    }

    // The first launch has flash attention off and times it (800 ms); a
    // minute later, idle, the server is launched again with it on to time
    // that (`onMs`). Returns the launches' flash attention.
    QList<bool> timeBoth(qint64 onMs)
    {
        standIn.control(QJsonObject{{"inference", QJsonObject{{"delayMs", 1000}}}});
        engine->start();
        EXPECT_TRUE(startWithWarmUpOf(1, 800));
        const QString key = FlashAttentionTrials::keyFor(StandIn::path(), modelPath,
                                                         EngineTuning::threads(0, EngineTuning::physicalCores()));
        EXPECT_EQ(FlashAttentionTrials::measured(key, false), 800);
        EXPECT_EQ(engine->cpuFlashAttention(), false);
        // Not while a dictation is being computed.
        Outcome busy;
        engine->transcribe(AudioClip(std::vector<float>(16000, 0.1f)), TranscriptionRequest::of(store.config()),
                           busy.callback());
        clock.advance(60s);
        EXPECT_EQ(standIn.starts().size(), 1);
        EXPECT_TRUE(waitUntil([&] { return busy.done(); }, 5000));
        clock.advance(60s);
        EXPECT_EQ(standIn.starts().size(), 1) << "a dictation a minute ago";
        clock.advance(60s);
        EXPECT_EQ(kind(), Kind::starting);
        EXPECT_TRUE(startWithWarmUpOf(2, onMs));
        EXPECT_EQ(FlashAttentionTrials::measured(key, true), onMs);
        // Then the faster one, once; nothing more after that.
        for (int i = 0; i < 3; ++i)
            clock.advance(60s);
        if (kind() == Kind::starting) {
            EXPECT_TRUE(drive([&] { return kind() == Kind::ready; })
                        && waitUntil([&] { return engine->requestsInFlight() == 0; }, 5000));
        }
        for (int i = 0; i < 3; ++i)
            clock.advance(60s);
        const qsizetype launched = logMessages().filter("engine: launched whisper-server").size();
        EXPECT_TRUE(waitUntil([&] { return standIn.starts().size() == launched; }, 5000));
        QList<bool> launches;
        for (const QJsonObject& start : standIn.starts())
            launches.append(!argvOf(start).contains("-nfa"));
        return launches;
    }
};

TEST_F(FlashAttentionTrialTest, OnFasterIsKeptAfterItsTrial)
{
    EXPECT_EQ(timeBoth(300), (QList<bool>{false, true}));
    EXPECT_EQ(engine->cpuFlashAttention(), true);
    EXPECT_EQ(logMessages().filter("engine: launching whisper-server again with flash attention on to time it").size(),
              1);
}

TEST_F(FlashAttentionTrialTest, OffFasterGoesBackToItWhenIdle)
{
    EXPECT_EQ(timeBoth(900), (QList<bool>{false, true, false}));
    EXPECT_EQ(engine->cpuFlashAttention(), false);
    EXPECT_EQ(logMessages().filter("with flash attention off, measured faster here").size(), 1);
}

TEST_F(WhisperEngineTest, TimedFlashAttentionIsUsedAtLaunchAndNeverTriedAgain)
{
    const QString key = FlashAttentionTrials::keyFor(StandIn::path(), modelPath,
                                                     EngineTuning::threads(0, EngineTuning::physicalCores()));
    FlashAttentionTrials::record(key, true, 400);
    FlashAttentionTrials::record(key, false, 700);
    ASSERT_TRUE(startAndWaitReady());
    for (int i = 0; i < 3; ++i)
        clock.advance(60s);
    ASSERT_EQ(standIn.starts().size(), 1);
    EXPECT_FALSE(argvOf(standIn.starts()[0]).contains("-nfa"));
}

TEST_F(WhisperEngineTest, EachLoadedModelIsWarmedUpWithOneSilentSecond)
{
    QList<QString> warmed;
    QObject::connect(engine.get(), &WhisperEngine::warmedUp, engine.get(),
                     [&](const QString& model, qint64) { warmed.append(model); });
    // The shell hears of it as the model's measured time.
    WhisperEngineControl control(*engine);
    QList<std::pair<QString, qint64>> timed;
    QObject::connect(&control, &EngineControl::modelTimed, &control, [&](const QString& model, qint64 ms) {
        timed.append({model, ms});
    });
    ASSERT_TRUE(startAndWaitReady());
    ASSERT_TRUE(drive([&] { return warmed.size() == 1; }));
    const QString route = engine->requestPath() + "/inference";
    const QList<QJsonObject> warmUps = standIn.warmUps(route);
    ASSERT_EQ(warmUps.size(), 1);
    EXPECT_TRUE(posts().isEmpty());
    // It is a request like any other, with every field.
    EXPECT_EQ(partSummary(warmUps[0]).first(), "response_format=verbose_json");
    EXPECT_EQ(partSummary(warmUps[0]).last(), "file;audio.wav;audio/wav;32044");
    EXPECT_EQ(warmed, QList<QString>{modelPath});
    EXPECT_EQ(logMessages().filter("engine: warm-up transcription of 1 s took").size(), 1);
    ASSERT_EQ(timed.size(), 1);
    EXPECT_EQ(timed[0], std::make_pair(modelPath, engine->lastWarmUpMs()));

    // A server that fails it is still ready; the log says why.
    engine->stop();
    standIn.control(QJsonObject{{"inference", QJsonObject{{"status", 500}, {"body", "{\"error\":\"boom\"}"}}}});
    ASSERT_TRUE(startAndWaitReady());
    ASSERT_TRUE(drive([&] { return !logMessages().filter("engine: warm-up failed").isEmpty(); }));
    EXPECT_EQ(kind(), Kind::ready);
    EXPECT_EQ(warmed.size(), 1);
}

TEST_F(WhisperEngineTest, StartFailuresLeaveAFailedStateWithTheirMessage)
{
    if (systemServerInstalled())
        GTEST_SKIP() << "a whisper-server is installed on this machine";
    QTemporaryDir dir;
    ScopedEnv path("PATH", QFile::encodeName(dir.path()));
    const QString garbage = dir.filePath("garbage-server");
    ASSERT_TRUE(writeFile(garbage, QByteArray(64, '\x7f'), 0755));

    struct Case {
        QString server;
        bool modelPresent;
        QString message;
    };
    const QList<Case> cases{
        {dir.filePath("missing"), false, PlatformTexts::serverNotFound()},  // both missing: not-found wins
        {StandIn::path(), false, "No model installed yet. Open Settings to download one."},
        {garbage, true, "Could not launch whisper-server: "},
    };
    for (const Case& c : cases) {
        configure([&](Config& config) {
            config.whisperServerPath = c.server;
            config.modelPath = c.modelPresent ? modelPath : dir.filePath("no-model.bin");
        });
        engine->start();
        EXPECT_EQ(kind(), Kind::failed) << c.server.toStdString();
        EXPECT_TRUE(engine->state().message().startsWith(c.message)) << engine->state().message().toStdString();
        EXPECT_EQ(logMessages().last(), "engine: " + engine->state().message());
    }
    EXPECT_GT(engine->state().message().size(), QString("Could not launch whisper-server: ").size());
    EXPECT_TRUE(standIn.starts().isEmpty());

    // From failed a start launches.
    configure([&](Config& config) {
        config.whisperServerPath = StandIn::path();
        config.modelPath = modelPath;
    });
    EXPECT_TRUE(startAndWaitReady());
}

TEST_F(WhisperEngineTest, StartWhileStartingLaunchesNothing)
{
    standIn.control(QJsonObject{{"listenDelayMs", 600000}});
    engine->start();
    ASSERT_EQ(kind(), Kind::starting);
    engine->start();
    ASSERT_TRUE(waitUntil([&] { return standIn.starts().size() == 1; }));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(standIn.starts().size(), 1);
}

TEST_F(WhisperEngineTest, ReadinessByTheRootStatus)
{
    struct Case {
        QJsonObject root;
        bool ready;
    };
    const QList<Case> cases{
        {QJsonObject{{"status", 200}}, true},
        {QJsonObject{{"status", 404}}, true},
        {QJsonObject{{"status", 499}}, true},
        {QJsonObject{{"status", 503}}, false},
        {QJsonObject{{"status", 500}}, false},
        {QJsonObject{{"mode", "silent"}}, false},  // no answer within the poll's time-out
        {QJsonObject{{"mode", "drop"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QJsonDocument(c.root).toJson(QJsonDocument::Compact).toStdString());
        engine->stop();
        standIn.control(QJsonObject{{"root", c.root}});
        engine->start();
        if (c.ready) {
            EXPECT_TRUE(drive([&] { return kind() == Kind::ready; }));
        } else {
            EXPECT_TRUE(drive([&] { return standIn.requests("GET", engine->requestPath() + "/").size() >= 3; }));
            EXPECT_EQ(kind(), Kind::starting);
        }
    }
    // A server that turns healthy is found by the next poll.
    standIn.control(QJsonObject{{"root", QJsonObject{{"status", 200}}}});
    EXPECT_TRUE(drive([&] { return kind() == Kind::ready; }));
}

TEST_F(WhisperEngineTest, Attempt240IsSentAnd241Fails)
{
    standIn.control(QJsonObject{{"root", QJsonObject{{"status", 503}}}});
    engine->start();
    // Attempt 0 goes out at once and may find the port not yet bound; from
    // attempt 1 on every poll reaches the server.
    ASSERT_TRUE(waitUntil([&] { return standIn.listening() == 1; }));
    ASSERT_TRUE(drive([&] { return kind() != Kind::starting; }, 60000));
    EXPECT_EQ(engine->state(), WhisperEngine::State::failed("whisper-server did not become ready in time"));
    const QString root = engine->requestPath() + "/";
    const qsizetype polls = standIn.requests("GET", root).size();
    EXPECT_TRUE(polls == 240 || polls == 241) << polls;
    // The server is left running.
    EXPECT_TRUE(processAlive(engine->processId()));
    clock.advance(5s);
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(standIn.requests("GET", root).size(), polls);
}

TEST_F(WhisperEngineTest, StopWhileStartingEndsPollingAndIsNoCrash)
{
    standIn.control(QJsonObject{{"root", QJsonObject{{"status", 503}}}});
    engine->start();
    const QString root = engine->requestPath() + "/";
    ASSERT_TRUE(drive([&] { return standIn.requests("GET", root).size() >= 2; }));
    const qint64 pid = engine->processId();
    engine->stop();
    EXPECT_EQ(engine->state(), WhisperEngine::State::stopped());
    EXPECT_EQ(engine->processId(), 0);
    EXPECT_TRUE(waitUntil([&] { return !processAlive(pid); }));
    const qsizetype polls = standIn.requests("GET", root).size();
    for (int i = 0; i < 10; ++i) {
        clock.advance(500ms);
        waitUntil([] { return false; }, 10);
    }
    EXPECT_LE(standIn.requests("GET", root).size(), polls + 1);  // at most the one already in flight
    EXPECT_EQ(crashLines(), 0);
    EXPECT_EQ(engine->state(), WhisperEngine::State::stopped());
    // stop() writes no log line of its own.
    EXPECT_EQ(logMessages().last(), "engine: launched whisper-server pid=" + QString::number(pid));
}

// ---- the engine is ours -------------------------------------------------------

// A program on the engine's port that answers like whisper-server would.
struct Squatter {
    LocalHttpServer server;
    explicit Squatter(int port)
    {
        server.setFallback([](const HttpRequest& request) {
            if (request.method == "POST")
                return HttpResponse::json(R"({"text": " squatter's text"})");
            return HttpResponse::text(200, "<html><body>whisper.cpp server</body></html>", "text/html");
        });
        listening = server.listen(static_cast<quint16>(port));
    }
    bool listening = false;
};

TEST_F(WhisperEngineTest, ASquatterOnThePortBeforeLaunchGetsNothing)
{
    Squatter squatter(port);
    ASSERT_TRUE(squatter.listening);
    engine->start();
    const QString inUse = QString("Port %1 is in use by another program — choose another port in Settings").arg(port);
    EXPECT_EQ(engine->state(), WhisperEngine::State::failed(inUse));
    Outcome outcome;
    engine->transcribe(std::vector<float>(16000, 0.1f), settingsRequest(), outcome.callback());
    ASSERT_TRUE(outcome.done());
    EXPECT_FALSE(outcome.result->isSuccess());
    drive([] { return false; }, 300);
    EXPECT_EQ(squatter.server.requestCount(), 0);
    EXPECT_TRUE(standIn.starts().isEmpty());
}

TEST_F(WhisperEngineTest, ASquatterThatAnswersWhileOurServerLoadsIsNeverReady)
{
    standIn.control(QJsonObject{{"listenDelayMs", 400}});
    engine->start();
    Squatter squatter(port);  // takes the port while our server still loads its model
    ASSERT_TRUE(squatter.listening);
    Outcome outcome;
    engine->transcribe(std::vector<float>(16000, 0.1f), settingsRequest(), outcome.callback());
    ASSERT_TRUE(drive([&] { return outcome.done(); }));
    EXPECT_EQ(engine->state().message(),
              QString("Port %1 is in use by another program — choose another port in Settings").arg(port));
    EXPECT_EQ(outcome.result->error(), Error::sayvane(10, "Transcription engine is not ready."));
    for (const HttpRequest& request : squatter.server.requests())
        EXPECT_EQ(request.method, "GET");  // readiness polls, never a recording
    EXPECT_EQ(engine->processId(), 0);     // our server was let go
}

TEST_F(WhisperEngineTest, ASquatterThatTakesThePortAfterACrashGetsNothing)
{
    ASSERT_TRUE(startAndWaitReady());
    ASSERT_TRUE(crashServer());
    Squatter squatter(port);
    ASSERT_TRUE(squatter.listening);
    Outcome outcome;
    engine->transcribe(std::vector<float>(16000, 0.1f), settingsRequest(), outcome.callback());
    EXPECT_FALSE(outcome.done());  // it waits for the restart
    ASSERT_TRUE(drive([&] { return outcome.done(); }));
    EXPECT_EQ(engine->state().message(),
              QString("Port %1 is in use by another program — choose another port in Settings").arg(port));
    EXPECT_FALSE(outcome.result->isSuccess());
    EXPECT_EQ(squatter.server.requestCount(), 0);
    EXPECT_EQ(standIn.starts().size(), 1);
}

TEST_F(WhisperEngineTest, TheServerAnswersOnlyBelowTheSecretRouteOfItsLaunch)
{
    ASSERT_TRUE(startAndWaitReady());
    const QString first = engine->requestPath();
    QFile notAModel(TestHome::current()->path() + "/notes.txt");
    ASSERT_TRUE(notAModel.open(QIODevice::WriteOnly));
    notAModel.write("just some notes");
    notAModel.close();

    // What any web page or program on this computer could send: a plain form.
    QNetworkAccessManager network;
    auto postLoad = [&](const QString& path) {
        QHttpMultiPart form(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"model\"");
        part.setBody(QFile::encodeName(notAModel.fileName()));
        form.append(part);
        std::unique_ptr<QNetworkReply> reply(
            network.post(QNetworkRequest(QUrl(engine->baseURL().toString() + path)), &form));
        waitUntil([&] { return reply->isFinished(); });
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    EXPECT_EQ(postLoad("/load"), 404);
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(kind(), Kind::ready);
    EXPECT_EQ(crashLines(), 0);

    // With the secret the route is there (and such a file ends the server).
    postLoad(first + "/load");
    EXPECT_TRUE(waitUntil([&] { return crashLines() == 1; }));

    // The restart has a secret of its own.
    clock.advance(2s);
    ASSERT_TRUE(drive([&] { return kind() == Kind::ready; }));
    EXPECT_NE(engine->requestPath(), first);
    EXPECT_EQ(argvOf(standIn.starts().value(1)).value(8), engine->requestPath());
}

// ---- crashes ---------------------------------------------------------------

TEST_F(WhisperEngineTest, CrashesRestartAfterGrowingPausesAndNeverGiveUp)
{
    const WhisperEngine::State restarting = WhisperEngine::State::failed("whisper-server crashed — restarting…");
    const WhisperEngine::State keepsCrashing = WhisperEngine::State::failed(
        PlatformTexts::serverKeepsCrashing(Paths::withTilde(Log::dir() + "/whisper-server.log")));
    ASSERT_TRUE(startAndWaitReady());

    // Each crash of a chain (the next within 60 s of the one before) waits
    // longer; from the fourth on the user hears once that it keeps crashing.
    const std::chrono::milliseconds pauses[] = {1s, 2s, 5s, 15s, 30s, 30s, 30s};
    for (int crash = 1; crash <= 7; ++crash) {
        SCOPED_TRACE(crash);
        ASSERT_TRUE(crashServer());
        EXPECT_EQ(engine->state(), crash < 4 ? restarting : keepsCrashing);
        EXPECT_TRUE(engine->isRestarting());
        EXPECT_EQ(logMessages().filter("exited unexpectedly").last(),
                  QString("engine: whisper-server exited unexpectedly (status 9, crash %1 in window)").arg(crash));
        clock.advance(pauses[crash - 1] - 1ms);
        EXPECT_EQ(kind(), Kind::failed);
        clock.advance(1ms);
        EXPECT_EQ(kind(), Kind::starting);
        ASSERT_TRUE(drive([&] { return kind() == Kind::ready; }));
    }
    EXPECT_EQ(standIn.starts().size(), 8);
    EXPECT_EQ(logMessages().filter("engine: whisper-server keeps crashing — restarting it").size(), 1);

    // A crash more than 60 s after the previous one starts a new chain.
    clock.advance(61s);
    ASSERT_TRUE(crashServer());
    EXPECT_EQ(engine->state(), restarting);
    EXPECT_TRUE(logMessages().filter("exited unexpectedly").last().endsWith("(status 9, crash 1 in window)"));
    clock.advance(1s);
    EXPECT_EQ(kind(), Kind::starting);
}

// The route is on whisper-server's command line, which any local user can
// read: four /load calls with a file that is no model crash it four times,
// and dictation still works after the last restart.
TEST_F(WhisperEngineTest, AFourfoldLoadPrankStillLeavesTheNextDictationWorking)
{
    ASSERT_TRUE(startAndWaitReady());
    const QString notAModel = TestHome::current()->path() + "/notes.txt";
    ASSERT_TRUE(writeFile(notAModel, "just some notes"));
    QNetworkAccessManager network;
    QSet<QString> routes{engine->requestPath()};
    const std::chrono::milliseconds pauses[] = {1s, 2s, 5s, 15s};
    for (const std::chrono::milliseconds pause : pauses) {
        // As a prankster finds it: in the server's command line.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(engine->processId()));
        ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
        const QList<QByteArray> argv = cmdline.readAll().split('\0');
        const qsizetype at = argv.indexOf("--request-path");
        ASSERT_GE(at, 0);
        const int crashesBefore = crashLines();
        QHttpMultiPart form(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"model\"");
        part.setBody(QFile::encodeName(notAModel));
        form.append(part);
        std::unique_ptr<QNetworkReply> reply(network.post(
            QNetworkRequest(QUrl(engine->baseURL().toString() + QString::fromLatin1(argv.value(at + 1)) + "/load")),
            &form));
        ASSERT_TRUE(waitUntil([&] { return crashLines() > crashesBefore; }));
        clock.advance(pause);
        ASSERT_TRUE(drive([&] { return kind() == Kind::ready; }));
        routes.insert(engine->requestPath());
    }
    EXPECT_EQ(routes.size(), 5) << "each launch has a route of its own";

    Outcome outcome;
    engine->transcribe(std::vector<float>(16000, 0.1f), settingsRequest(), outcome.callback());
    ASSERT_TRUE(drive([&] { return outcome.done(); }));
    EXPECT_TRUE(outcome.result->isSuccess()) << outcome.result->error().message.toStdString();
    EXPECT_EQ(posts().size(), 1);
}

TEST_F(WhisperEngineTest, StopCancelsAPendingAutomaticRestart)
{
    ASSERT_TRUE(startAndWaitReady());
    ASSERT_TRUE(crashServer());
    engine->stop();
    clock.advance(3s);
    EXPECT_EQ(kind(), Kind::stopped);
    EXPECT_EQ(standIn.starts().size(), 1);
}

// ---- idle unload -----------------------------------------------------------

TEST_F(WhisperEngineTest, IdleUnloadAfterTheThresholdOnly)
{
    configure([](Config& c) { c.idleUnloadMinutes = 0; });
    ASSERT_TRUE(startAndWaitReady());
    clock.advance(30min);
    EXPECT_EQ(kind(), Kind::ready);

    configure([](Config& c) { c.idleUnloadMinutes = 1; });
    Outcome request;
    engine->transcribe(std::vector<float>(160, 0.0f), settingsRequest(), request.callback());  // activity now
    ASSERT_TRUE(waitUntil([&] { return request.done(); }));
    const qint64 pid = engine->processId();
    // Ticks come every 60 s: the first one after the activity is not more than
    // 60 s after it, the second is.
    clock.advance(60s);
    EXPECT_EQ(kind(), Kind::ready);
    clock.advance(60s);
    EXPECT_EQ(engine->state(), WhisperEngine::State::idle());
    EXPECT_TRUE(logMessages().contains("engine: idle for 1m — unloading model to free memory"));
    EXPECT_EQ(logMessages().last(), "engine: Idle — model unloaded (wakes on use)");
    EXPECT_TRUE(waitUntil([&] { return !processAlive(pid); }));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(kind(), Kind::idle);  // the server's exit is not a crash
    EXPECT_EQ(crashLines(), 0);

    // From idle a start launches again.
    EXPECT_TRUE(startAndWaitReady());
    EXPECT_EQ(standIn.starts().size(), 2);
}

TEST_F(WhisperEngineTest, IdleUnloadWaitsForARequestBeingComputed)
{
    engine->setHttpTimeouts(300ms, 600s);
    configure([](Config& c) { c.idleUnloadMinutes = 1; });
    ASSERT_TRUE(startAndWaitReady());
    standIn.control(QJsonObject{{"inference", QJsonObject{{"delayMs", 800}}}});
    Outcome outcome;
    engine->transcribe(std::vector<float>(1600, 0.1f), settingsRequest(), outcome.callback());
    ASSERT_TRUE(waitUntil([&] { return standIn.requests("POST", engine->requestPath() + "/inference").size() == 1; }));
    clock.advance(60s);
    clock.advance(60s);
    clock.advance(60s);  // three idle checks while the server computes
    EXPECT_EQ(kind(), Kind::ready);
    EXPECT_EQ(engine->requestsInFlight(), 1);
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    EXPECT_TRUE(outcome.result->isSuccess());
    // The idle time counts from the answer.
    clock.advance(60s);
    EXPECT_EQ(kind(), Kind::ready);
    clock.advance(60s);
    EXPECT_EQ(kind(), Kind::idle);
}

// ---- whisper-server.log ----------------------------------------------------

TEST_F(WhisperEngineTest, ServerLogHoldsBothStreamsOfTheCurrentLaunchOnly)
{
    const QString logPath = Log::dir() + "/whisper-server.log";
    auto readLog = [&] {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    ASSERT_TRUE(startAndWaitReady());
    const QString first = QString::number(engine->processId());
    EXPECT_TRUE(waitUntil([&] { return readLog().contains("stderr pid=" + first); }));
    EXPECT_TRUE(readLog().contains("stdout pid=" + first));

    engine->stop();
    ASSERT_TRUE(startAndWaitReady());
    const QString second = QString::number(engine->processId());
    EXPECT_TRUE(waitUntil([&] { return readLog().contains("stderr pid=" + second); }));
    EXPECT_TRUE(readLog().contains("stdout pid=" + second));
    EXPECT_FALSE(readLog().contains("pid=" + first));
}

// ---- not leaving a server behind ----------------------------------------------

TEST_F(WhisperEngineTest, ShutdownKillsAServerThatIgnoresTerminate)
{
    standIn.control(QJsonObject{{"ignoreSigterm", true}});
    ASSERT_TRUE(startAndWaitReady());
    const qint64 pid = engine->processId();
    engine->shutdown(300ms);
    EXPECT_TRUE(waitUntil([&] { return !processAlive(pid); }, 3000));
}

// Run by the next test in a process of its own: an engine whose server must
// not outlive the process.
TEST_F(WhisperEngineTest, DISABLED_EngineChildProcess)
{
    configure([](Config& c) { c.serverPort = qEnvironmentVariableIntValue("SAYVANE_ENGINE_CHILD_PORT"); });
    engine->start();
    waitUntil([] { return false; }, 60000);
}

TEST_F(WhisperEngineTest, ServerEndsWhenSayvaneDies)
{
    QProcess sayvane;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SAYVANE_ENGINE_CHILD_PORT", QString::number(port));
    sayvane.setProcessEnvironment(env);
    sayvane.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_also_run_disabled_tests", "--gtest_filter=WhisperEngineTest.DISABLED_EngineChildProcess"});
    ASSERT_TRUE(sayvane.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return standIn.starts().size() == 1; }));
    const qint64 server = standIn.starts()[0].value("pid").toInteger();
    EXPECT_TRUE(processAlive(server));
    sayvane.kill();  // no chance to clean up
    sayvane.waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return !processAlive(server); }, 3000));
}

}  // namespace
}  // namespace sayvane::test
