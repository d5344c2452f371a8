// The engine against the stand-in whisper-server, launched as its real child.
#include "EngineFixture.h"

#include "config/Log.h"
#include "core/Paths.h"
#include "core/PlatformTexts.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace sayvane::test {
namespace {

QStringList argvOf(const QJsonObject& start)
{
    QStringList list;
    for (const QJsonValue& v : start.value("argv").toArray())
        list.append(v.toString());
    return list;
}

void writeFile(const QString& path, const QByteArray& content, bool executable)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), executable ? 0755 : 0644);
}

bool systemServerInstalled()
{
    return QFileInfo(QStringLiteral("/usr/bin/whisper-server")).isExecutable()
           || QFileInfo(QStringLiteral("/usr/local/bin/whisper-server")).isExecutable()
           || QFileInfo(QCoreApplication::applicationDirPath() + "/../libexec/sayvane/whisper-server").isExecutable();
}

// PATH pointing at one folder for the lifetime of the object.
class ScopedPath {
public:
    explicit ScopedPath(const QString& folder) : m_saved(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(folder)); }
    ~ScopedPath() { qputenv("PATH", m_saved); }

private:
    QByteArray m_saved;
};

// ---- finding the server ----------------------------------------------------

TEST(WhisperEnginePaths, CandidatesInOrderThenThePath)
{
    QTemporaryDir bin;
    const QString onPath = bin.filePath("whisper-server");
    writeFile(onPath, "#!/bin/sh\n", true);
    ScopedPath path(bin.path());
    const QString bundled = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../libexec/sayvane/whisper-server");

    // The user's own copy, as scripts/install-whisper-server.sh installs it.
    const QString userCopy = qEnvironmentVariable("HOME") + "/.local/lib/sayvane/whisper-server";

    EXPECT_EQ(WhisperEngine::serverPathCandidates("/opt/x/whisper-server"),
              (QStringList{"/opt/x/whisper-server", bundled, userCopy, "/usr/local/bin/whisper-server",
                           "/usr/bin/whisper-server", onPath}));
    // An empty configured path is not a candidate.
    EXPECT_EQ(WhisperEngine::serverPathCandidates("").value(0), bundled);
}

TEST(WhisperEnginePaths, ResolveTakesTheFirstExecutableAndSkipsOthers)
{
    if (systemServerInstalled())
        GTEST_SKIP() << "a whisper-server is installed on this machine";
    QTemporaryDir dir;
    const QString plain = dir.filePath("conf/whisper-server");
    const QString configured = dir.filePath("conf/runnable");
    const QString onPath = dir.filePath("bin/whisper-server");
    writeFile(plain, "#!/bin/sh\n", false);
    writeFile(configured, "#!/bin/sh\n", true);

    {
        ScopedPath path(dir.filePath("bin"));
        EXPECT_EQ(WhisperEngine::resolveServerPath(configured), configured);
        EXPECT_EQ(WhisperEngine::resolveServerPath(plain), std::nullopt);  // not executable
        EXPECT_EQ(WhisperEngine::resolveServerPath(""), std::nullopt);
    }
    writeFile(onPath, "#!/bin/sh\n", true);
    ScopedPath path(dir.filePath("bin"));
    EXPECT_EQ(WhisperEngine::resolveServerPath(plain), onPath);
    EXPECT_EQ(WhisperEngine::resolveServerPath(dir.filePath("missing")), onPath);
    // The user's own copy comes before the system folders and PATH.
    const QString userCopy = qEnvironmentVariable("HOME") + "/.local/lib/sayvane/whisper-server";
    writeFile(userCopy, "#!/bin/sh\n", true);
    EXPECT_EQ(WhisperEngine::resolveServerPath(plain), userCopy);
}

TEST(WhisperEnginePaths, VoiceActivityModelFromTheCurrentFolder)
{
    QTemporaryDir dir;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_EQ(WhisperEngine::bundledVADModelPath(), std::nullopt);
    writeFile(dir.filePath("vendor/ggml-silero-v5.1.2.bin"), "vad", false);
    EXPECT_EQ(WhisperEngine::bundledVADModelPath(), QDir::currentPath() + "/vendor/ggml-silero-v5.1.2.bin");
    QDir::setCurrent(saved);
}

// ---- stale servers ---------------------------------------------------------

class StaleServerKill : public ::testing::TestWithParam<const char*> {};

TEST_P(StaleServerKill, EndsOnlyServersOnExactlyThatPort)
{
    StandIn standIn;
    standIn.control(QJsonObject{{"listenDelayMs", 600000}});  // never binds: only the command lines matter
    const QString model = TestHome::current()->path() + "/model.bin";
    QFile(model).open(QIODevice::WriteOnly);
    const int port = freePortWithFreeExtension(1);
    const QString p = QString::number(port);

    auto launch = [&](const QStringList& args) {
        auto* process = new QProcess;
        process->start(StandIn::path(), args);
        EXPECT_TRUE(process->waitForStarted());
        return std::unique_ptr<QProcess>(process);
    };
    auto samePortMiddle = launch({"-m", model, "--host", "127.0.0.1", "--port", p, "--no-timestamps"});
    auto samePortLast = launch({"-m", model, "--port", p});
    auto longerPort = launch({"-m", model, "--host", "127.0.0.1", "--port", p + "1", "--no-timestamps"});
    ASSERT_TRUE(waitUntil([&] { return standIn.starts().size() == 3; }));

    WhisperEngine::killStaleServers(port, QString::fromUtf8(GetParam()));

    EXPECT_TRUE(samePortMiddle->waitForFinished(5000));
    EXPECT_TRUE(samePortLast->waitForFinished(5000));
    EXPECT_EQ(samePortMiddle->exitStatus(), QProcess::CrashExit);  // SIGTERM
    EXPECT_FALSE(longerPort->waitForFinished(300));
    EXPECT_EQ(longerPort->state(), QProcess::Running);
    longerPort->kill();
    longerPort->waitForFinished();
}

INSTANTIATE_TEST_SUITE_P(PkillAndProcScan, StaleServerKill,
                         ::testing::Values("/usr/bin/pkill", "/nonexistent/pkill"));

TEST(StaleServerKillPattern, IsAnchoredAfterThePort)
{
    EXPECT_EQ(WhisperEngine::staleServerPattern(8698), "whisper-server.*--port 8698( |$)");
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
    EXPECT_EQ(argvOf(starts[0]), (QStringList{StandIn::path(), "-m", modelPath, "--host", "127.0.0.1", "--port",
                                              QString::number(port), "--no-timestamps"}));
    EXPECT_EQ(starts[0].value("pid").toInteger(), engine->processId());
    EXPECT_EQ(seen, (QList{WhisperEngine::State::starting(), WhisperEngine::State::ready()}));
    EXPECT_EQ(states, seen);
    EXPECT_EQ(engine->baseURL().toString(), "http://127.0.0.1:" + QString::number(port));
    EXPECT_EQ(engine->lastActivity(), clock.now());

    const QStringList log = logMessages();
    const QStringList expected{"engine: Loading model…",
                               "engine: launched whisper-server pid=" + QString::number(engine->processId()),
                               "engine: Ready"};
    EXPECT_EQ(log, expected);
}

TEST_F(WhisperEngineTest, WithTheVoiceActivityModelTenArguments)
{
    QTemporaryDir dir;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir.path());
    writeFile(dir.filePath("vendor/ggml-silero-v5.1.2.bin"), "vad", false);
    const bool ready = startAndWaitReady();
    QDir::setCurrent(saved);
    ASSERT_TRUE(ready);
    const QStringList argv = argvOf(standIn.starts().value(0));
    ASSERT_EQ(argv.size(), 11);  // the program and ten arguments
    EXPECT_EQ(argv.mid(7), (QStringList{"--no-timestamps", "--vad", "--vad-model",
                                        dir.path() + "/vendor/ggml-silero-v5.1.2.bin"}));
}

TEST_F(WhisperEngineTest, StartFailuresLeaveAFailedStateWithTheirMessage)
{
    if (systemServerInstalled())
        GTEST_SKIP() << "a whisper-server is installed on this machine";
    QTemporaryDir dir;
    ScopedPath path(dir.path());
    const QString garbage = dir.filePath("garbage-server");
    writeFile(garbage, QByteArray(64, '\x7f'), true);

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
        const qsizetype before = standIn.requests("GET", "/").size();
        engine->start();
        if (c.ready) {
            EXPECT_TRUE(drive([&] { return kind() == Kind::ready; }));
        } else {
            EXPECT_TRUE(drive([&] { return standIn.requests("GET", "/").size() >= before + 3; }));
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
    const qsizetype polls = standIn.requests("GET", "/").size();
    EXPECT_TRUE(polls == 240 || polls == 241) << polls;
    // The server is left running.
    EXPECT_TRUE(processAlive(engine->processId()));
    clock.advance(5s);
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(standIn.requests("GET", "/").size(), polls);
}

TEST_F(WhisperEngineTest, StopWhileStartingEndsPollingAndIsNoCrash)
{
    standIn.control(QJsonObject{{"root", QJsonObject{{"status", 503}}}});
    engine->start();
    ASSERT_TRUE(drive([&] { return standIn.requests("GET", "/").size() >= 2; }));
    const qint64 pid = engine->processId();
    engine->stop();
    EXPECT_EQ(engine->state(), WhisperEngine::State::stopped());
    EXPECT_EQ(engine->processId(), 0);
    EXPECT_TRUE(waitUntil([&] { return !processAlive(pid); }));
    const qsizetype polls = standIn.requests("GET", "/").size();
    for (int i = 0; i < 10; ++i) {
        clock.advance(500ms);
        waitUntil([] { return false; }, 10);
    }
    EXPECT_LE(standIn.requests("GET", "/").size(), polls + 1);  // at most the one already in flight
    EXPECT_EQ(crashLines(), 0);
    EXPECT_EQ(engine->state(), WhisperEngine::State::stopped());
    // stop() writes no log line of its own.
    EXPECT_EQ(logMessages().last(), "engine: launched whisper-server pid=" + QString::number(pid));
}

// ---- crashes ---------------------------------------------------------------

TEST_F(WhisperEngineTest, CrashesCountFromThePreviousCrashAndTheFourthGivesUp)
{
    const WhisperEngine::State restarting = WhisperEngine::State::failed("whisper-server crashed — restarting…");
    ASSERT_TRUE(startAndWaitReady());
    const qint64 t0 = clock.monotonicMs();

    for (int crash = 1; crash <= 3; ++crash) {
        SCOPED_TRACE(crash);
        ASSERT_TRUE(crashServer());
        EXPECT_EQ(engine->state(), restarting);
        EXPECT_EQ(logMessages().filter("exited unexpectedly").last(),
                  QString("engine: whisper-server exited unexpectedly (status 9, crash %1 in window)").arg(crash));
        clock.advance(1999ms);
        EXPECT_EQ(kind(), Kind::failed);
        clock.advance(1ms);  // the automatic restart, 2 s after the crash
        EXPECT_EQ(kind(), Kind::starting);
        ASSERT_TRUE(drive([&] { return kind() == Kind::ready; }));
        clock.advance(std::chrono::milliseconds(t0 + crash * 59'000 - clock.monotonicMs()));
    }
    EXPECT_EQ(standIn.starts().size(), 4);
    ASSERT_TRUE(crashServer());  // 59 s after the third
    const QString keepsCrashing =
        PlatformTexts::serverKeepsCrashing(Paths::withTilde(Log::dir() + "/whisper-server.log"));
    EXPECT_EQ(engine->state(), WhisperEngine::State::failed(keepsCrashing));
    EXPECT_TRUE(keepsCrashing.endsWith("see ~/.local/state/Sayvane/whisper-server.log"));
    clock.advance(10s);
    EXPECT_EQ(kind(), Kind::failed);
    EXPECT_EQ(standIn.starts().size(), 4);

    // A manual restart does not reset the count; a crash 61 s after the
    // previous one starts a new chain.
    engine->stop();
    ASSERT_TRUE(startAndWaitReady());
    clock.advance(std::chrono::milliseconds(t0 + 3 * 59'000 + 61'000 - clock.monotonicMs()));
    ASSERT_TRUE(crashServer());
    EXPECT_EQ(engine->state(), restarting);
    EXPECT_TRUE(logMessages().filter("exited unexpectedly").last().endsWith("(status 9, crash 1 in window)"));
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
    engine->transcribe(std::vector<float>(160, 0.0f), [](const TranscriptionResult&) {});  // activity now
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
