// The scripts a user runs from the source tree: install-whisper-server.sh
// against a small local git repository with a `whisper-server` CMake target
// (never the network), and run.sh's `sayvane` command and engine hint with
// the built program.

#include "support/FakeWhisperRepository.h"
#include "support/ProgramRun.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <unistd.h>

#include <memory>

namespace sayvane::test {
namespace {

const QString kScripts = QStringLiteral(SAYVANE_SOURCE_DIR "/scripts/");

// The test's own environment (its temporary HOME and XDG folders) without
// anything that would point the scripts elsewhere, plus `extra`.
QProcessEnvironment scriptEnvironment(const QMap<QString, QString>& extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CACHE_HOME", "SAYVANE_WHISPER_REPO", "SAYVANE_WHISPER_REF", "SAYVANE_BUILD_DIR"})
        env.remove(QString::fromLatin1(name));
    for (auto it = extra.begin(); it != extra.end(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

QString home() { return TestHome::current()->path(); }
QString userServer() { return home() + QStringLiteral("/.local/lib/sayvane/whisper-server"); }
QString installLog() { return home() + QStringLiteral("/.local/state/Sayvane/whisper-server-install.log"); }

bool systemServerInstalled()
{
    return QFileInfo(QStringLiteral("/usr/bin/whisper-server")).isExecutable()
        || QFileInfo(QStringLiteral("/usr/local/bin/whisper-server")).isExecutable();
}

// The stand-in whisper.cpp repository, made once for the suite.
class FakeWhisperRepositoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_repository = std::make_unique<FakeWhisperRepository>();
        s_url = s_repository->url();
    }
    static void TearDownTestSuite() { s_repository.reset(); }

    void SetUp() override { ASSERT_TRUE(s_repository->error().isEmpty()) << s_repository->error().toStdString(); }

    static ProgramRun install(const QStringList& arguments, QMap<QString, QString> env = {})
    {
        return runProgram(kScripts + QStringLiteral("install-whisper-server.sh"), arguments, scriptEnvironment(env));
    }

    static std::unique_ptr<FakeWhisperRepository> s_repository;
    static QString s_url;
};

std::unique_ptr<FakeWhisperRepository> FakeWhisperRepositoryTest::s_repository;
QString FakeWhisperRepositoryTest::s_url;

// --- install-whisper-server.sh ------------------------------------------------------

using InstallWhisperServer = FakeWhisperRepositoryTest;

TEST_F(InstallWhisperServer, BuildsThePinnedReleaseIntoTheUserFolderWithProgressAndALog)
{
    const ProgramRun first =
        install({QStringLiteral("--repo"), s_url, QStringLiteral("--ref"), QStringLiteral("v9.9.9")});
    ASSERT_EQ(first.exitCode, 0) << first.describe();

    const ProgramRun server = runProgram(userServer(), {}, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(server.out.trimmed(), QStringLiteral("fake whisper-server Release"));
    EXPECT_TRUE(QFileInfo(userServer()).isExecutable());

    // Every line is a step with a percentage that never goes back, ending at 100 %.
    const QStringList lines = first.out.trimmed().split(QLatin1Char('\n'));
    const QRegularExpression progress(QStringLiteral("^step ([1-5])/5 \\((\\d+)%\\): \\S"));
    int lastPercent = -1;
    QSet<int> steps;
    for (const QString& line : lines.mid(0, lines.size() - 1)) {
        const auto match = progress.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        steps.insert(match.captured(1).toInt());
        EXPECT_GE(match.captured(2).toInt(), lastPercent) << line.toStdString();
        lastPercent = match.captured(2).toInt();
    }
    EXPECT_EQ(steps, (QSet<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(lines.last(), QStringLiteral("done (100%): whisper-server installed as ") + userServer());

    // The log holds the progress and the tools' own output; the build folder is gone.
    const QString log = QString::fromUtf8(readFile(installLog()));
    EXPECT_TRUE(log.contains(lines.first())) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Linking C executable"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("-DGGML_OPENMP=OFF"))) << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/.cache/sayvane/whisper-server-build")));

    // Run again for another ref, named in the environment: the copy is replaced.
    const ProgramRun second = install({},
                                      {{QStringLiteral("SAYVANE_WHISPER_REPO"), s_url},
                                       {QStringLiteral("SAYVANE_WHISPER_REF"), QStringLiteral("main")}});
    ASSERT_EQ(second.exitCode, 0) << second.describe();
    EXPECT_EQ(runProgram(userServer(), {}, QProcessEnvironment::systemEnvironment()).out.trimmed(),
              QStringLiteral("fake whisper-server main"));
}

TEST_F(InstallWhisperServer, FailuresSayWhatIsWrongAndInstallNothing)
{
    QTemporaryDir tools;
    const QString noGit = pathWithoutGit(tools);
    struct Case {
        const char* what;
        QStringList arguments;
        QMap<QString, QString> env;
        int exitCode;
        QStringList says;
    };
    const Case cases[] = {
        {"git missing",
         {QStringLiteral("--repo"), s_url},
         {{QStringLiteral("PATH"), noGit}},
         3,
         {QStringLiteral("error: building whisper-server needs git, which is not installed"),
          QStringLiteral("apt install git\n")}},
        {"no network",
         {QStringLiteral("--repo"), QStringLiteral("file:///nonexistent/whisper.cpp")},
         {},
         4,
         {QStringLiteral("error: could not fetch whisper.cpp v"), QStringLiteral("Check the network connection"),
          installLog()}},
        {"build fails",
         {QStringLiteral("--repo"), s_url, QStringLiteral("--ref"), QStringLiteral("broken")},
         {},
         1,
         {QStringLiteral("error: building whisper-server failed"), installLog()}},
        {"unknown option", {QStringLiteral("--prefix=/usr")}, {}, 2, {QStringLiteral("error: unknown option")}},
        {"ref like an option",
         {QStringLiteral("--ref"), QStringLiteral("--upload-pack=touch")},
         {},
         2,
         {QStringLiteral("error: --repo and --ref need a value")}},
        {"short commit id",
         {QStringLiteral("--commit"), QStringLiteral("abc123")},
         {},
         2,
         {QStringLiteral("error: --commit needs a full commit id")}},
        {"no archive",
         {QStringLiteral("--source"), QStringLiteral("/nonexistent/whisper.cpp.tar.gz")},
         {},
         2,
         {QStringLiteral("error: no archive at /nonexistent/whisper.cpp.tar.gz")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun r = install(c.arguments, c.env);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.describe();
        for (const QString& text : c.says)
            EXPECT_TRUE(r.err.contains(text)) << text.toStdString() << "\n" << r.describe();
        EXPECT_FALSE(QFileInfo::exists(userServer()));
        if (c.exitCode != 2) {
            EXPECT_TRUE(readFile(installLog()).contains(c.says.first().toUtf8()));
        }
    }
}

TEST(InstallWhisperServerGpu, TheBuildFollowsTheVulkanDeviceAndItsPackages)
{
    // Stand-ins for the tools that say what this computer has.
    QTemporaryDir tools;
    auto tool = [&](const QString& name, const QByteArray& script) {
        ASSERT_TRUE(writeFile(tools.filePath(name), "#!/bin/sh\n" + script, 0755));
    };
    const QByteArray gpu =
        "cat <<'X'\nGPU0:\n\tdeviceType = PHYSICAL_DEVICE_TYPE_CPU\n\tdeviceName = llvmpipe\n"
        "GPU1:\n\tdeviceType = PHYSICAL_DEVICE_TYPE_DISCRETE_GPU\n\tdeviceName = Radeon RX 7600\nX\n";
    const QByteArray cpuOnly =
        "cat <<'X'\nGPU0:\n\tdeviceType = PHYSICAL_DEVICE_TYPE_CPU\n\tdeviceName = llvmpipe\nX\n";
    struct Case {
        const char* what;
        QByteArray vulkaninfo;
        bool headers;  // libvulkan-dev
        bool glslc;
        QStringList arguments;
        int exitCode;
        QString build;
        QString why;  // the start of the "why:" line, or of the error
    };
    const Case cases[] = {
        {"a GPU with its packages",
         gpu,
         true,
         true,
         {},
         0,
         "vulkan",
         "why: whisper-server is built for Radeon RX 7600 through Vulkan"},
        {"only lavapipe", cpuOnly, true, true, {}, 0, "cpu", "why: no Vulkan device found"},
        {"packages missing and not to be installed",
         gpu,
         false,
         false,
         {"--no-install-packages"},
         0,
         "cpu",
         "why: building for the Vulkan device Radeon RX 7600 needs libvulkan-dev glslc, which is not installed"},
        {"the processor asked for",
         gpu,
         true,
         true,
         {"--gpu", "cpu"},
         0,
         "cpu",
         "why: whisper-server is built for the processor, as asked"},
        {"Vulkan asked for without its packages",
         gpu,
         true,
         false,
         {"--gpu=vulkan", "--no-install-packages"},
         3,
         {},
         "error: the Vulkan build needs glslc, which is not installed"},
        {"a choice it does not know",
         gpu,
         true,
         true,
         {"--gpu", "metal"},
         2,
         {},
         "error: --gpu needs auto, vulkan or cpu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(tools.path()).removeRecursively();
        QDir().mkpath(tools.path());
        tool("vulkaninfo", c.vulkaninfo);
        tool("pkg-config", c.headers ? "exit 0\n" : "exit 1\n");
        if (c.glslc)
            tool("glslc", "exit 0\n");
        // Only the stand-ins and the basic tools.
        const ProgramRun r =
            runProgram(kScripts + QStringLiteral("install-whisper-server.sh"), QStringList{"--dry-run"} + c.arguments,
                       scriptEnvironment({{"PATH", tools.path() + ":/usr/bin:/bin"}}));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.describe();
        if (c.exitCode == 0) {
            EXPECT_TRUE(r.out.startsWith("build: " + c.build + "\n" + c.why)) << r.describe();
            EXPECT_EQ(r.out.contains("-DGGML_VULKAN=ON"), c.build == "vulkan") << r.describe();
            EXPECT_TRUE(r.out.contains("-DGGML_OPENMP=OFF")) << r.describe();
        } else {
            EXPECT_TRUE(r.err.startsWith(c.why)) << r.describe();
        }
        EXPECT_FALSE(QFileInfo::exists(userServer()));
    }
}

QString gitIn(const QString& repo, const QStringList& arguments)
{
    QProcess git;
    git.start(QStringLiteral("git"), QStringList{QStringLiteral("-C"), repo} + arguments);
    git.waitForFinished(30000);
    return QString::fromUtf8(git.readAllStandardOutput()).trimmed();
}

TEST_F(InstallWhisperServer, OnlyThePinnedCommitOfATagIsBuilt)
{
    // A repository of its own, whose tag this test moves.
    FakeWhisperRepository repository;
    ASSERT_TRUE(repository.error().isEmpty()) << repository.error().toStdString();
    const QString path = repository.url().mid(QStringLiteral("file://").size());
    const QString pinned = gitIn(path, {QStringLiteral("rev-parse"), QStringLiteral("v9.9.9^{commit}")});
    ASSERT_EQ(pinned.size(), 40);
    const QStringList arguments{QStringLiteral("--repo"), repository.url(),           QStringLiteral("--ref"),
                                QStringLiteral("v9.9.9"), QStringLiteral("--commit"), pinned};

    const ProgramRun first = install(arguments);
    ASSERT_EQ(first.exitCode, 0) << first.describe();
    EXPECT_TRUE(readFile(installLog()).contains("whisper.cpp v9.9.9 is the pinned commit " + pinned.toUtf8()));

    // The tag now points at another commit: refused, and the installed copy stays.
    gitIn(path, {QStringLiteral("tag"), QStringLiteral("-f"), QStringLiteral("v9.9.9"), QStringLiteral("main")});
    const ProgramRun moved = install(arguments);
    EXPECT_EQ(moved.exitCode, 5) << moved.describe();
    EXPECT_TRUE(moved.err.contains(QStringLiteral("not the pinned ") + pinned + QStringLiteral(": the tag was moved")))
        << moved.describe();
    EXPECT_EQ(runProgram(userServer(), {}, QProcessEnvironment::systemEnvironment()).out.trimmed(),
              QStringLiteral("fake whisper-server Release"));
}

// The release archive the engine tests build, when this checkout has it.
QString releaseArchive()
{
    const QString archive = QStringLiteral(SAYVANE_WHISPER_ARCHIVE);
    return QFileInfo::exists(archive) ? archive : QString();
}

TEST_F(InstallWhisperServer, AnArchiveThatDoesNotMatchItsChecksumIsRefused)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("whisper.cpp-1.9.3.tar.gz"));
    ASSERT_TRUE(writeFile(archive, "not the release"));
    ASSERT_TRUE(
        writeFile(archive + QStringLiteral(".sha256"),
                  "76b31486de6ddb8c6a41c4a297c2a7c47403191046ec59ea6dafeeeae4b64c6c  whisper.cpp-1.9.3.tar.gz\n"));
    const ProgramRun r = install({QStringLiteral("--source"), archive});
    EXPECT_EQ(r.exitCode, 5) << r.describe();
    EXPECT_TRUE(r.err.contains(QStringLiteral("does not match ") + archive + QStringLiteral(".sha256")))
        << r.describe();
    EXPECT_FALSE(QFileInfo::exists(userServer()));
}

TEST_F(InstallWhisperServer, BuildsTheRealServerFromALocalReleaseArchive)
{
    if (releaseArchive().isEmpty())
        GTEST_SKIP() << "no whisper.cpp release archive beside this checkout";
    // The compiler cache, when there is one, keeps a second run short.
    QMap<QString, QString> env{{QStringLiteral("PATH"), qEnvironmentVariable("PATH")}};
    if (!QStandardPaths::findExecutable(QStringLiteral("ccache")).isEmpty()) {
        env.insert(QStringLiteral("CMAKE_C_COMPILER_LAUNCHER"), QStringLiteral("ccache"));
        env.insert(QStringLiteral("CMAKE_CXX_COMPILER_LAUNCHER"), QStringLiteral("ccache"));
        env.insert(QStringLiteral("CCACHE_BASEDIR"), home());
    }
    // A whole build of the engine: minutes on a busy machine.
    const ProgramRun r = runProgram(kScripts + QStringLiteral("install-whisper-server.sh"),
                                    {QStringLiteral("--source"), releaseArchive()}, scriptEnvironment(env), {}, 780000);
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Fetching")));
    const QString log = QString::fromUtf8(readFile(installLog()));
    EXPECT_TRUE(log.contains(QStringLiteral("Checksum of whisper.cpp-1.9.3.tar.gz matches"))) << r.describe();
    EXPECT_TRUE(log.contains(QStringLiteral("-DGGML_OPENMP=OFF")));

    // The installed program is whisper.cpp's server, with the route Sayvane needs.
    const ProgramRun help =
        runProgram(userServer(), {QStringLiteral("--help")}, QProcessEnvironment::systemEnvironment());
    EXPECT_TRUE((help.out + help.err).contains(QStringLiteral("--request-path"))) << help.describe();
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/.cache/sayvane/whisper-server-build")));
}

// --- run.sh ----------------------------------------------------------------------

// The pids of the programs running `program` (also after it was replaced).
QList<qint64> runningCopies(const QString& program)
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (exe == program || exe == program + QStringLiteral(" (deleted)"))
            pids << pid;
    }
    return pids;
}

class RunScript : public FakeWhisperRepositoryTest {
protected:
    void TearDown() override
    {
        // What the script started runs detached from the test: end it here.
        for (const qint64 pid : runningCopies(program()))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        m_bus.kill();
        m_bus.waitForFinished(2000);
    }

    // run.sh without a terminal, in a session of its own (as a terminal's
    // shell would be), on a bus and in a runtime folder of the test's own so
    // the Sayvane it starts meets no other, and without windows on the test
    // display.
    ProgramRun runSh(const QStringList& arguments, QMap<QString, QString> env = {})
    {
        env.insert(QStringLiteral("SAYVANE_BUILD_DIR"), QStringLiteral(SAYVANE_BUILD_DIR));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Its own runtime folder, so the one-Sayvane-per-display lock is not
        // another test's Sayvane's.
        const QString runtime = home() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        QProcess process;
        process.setProcessEnvironment(scriptEnvironment(env));
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QStringLiteral("setsid"),
                      QStringList{QStringLiteral("--wait"), kScripts + QStringLiteral("run.sh")} + arguments);
        ProgramRun result;
        if (!process.waitForStarted(10000) || !process.waitForFinished(600000)) {
            process.kill();
            process.waitForFinished(5000);
            result.err = QStringLiteral("run.sh did not run to its end");
            return result;
        }
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return result;
    }

    static QString program() { return home() + QStringLiteral("/.local/bin/sayvane"); }
    static QString desktopEntry()
    {
        return home() + QStringLiteral("/.local/share/applications/" SAYVANE_APP_ID ".desktop");
    }

    QProcess m_bus;
    QString m_busAddress = startBus();

private:
    // A dbus-daemon for this test alone, ended with the test's own process group.
    QString startBus()
    {
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(3000) || !waitUntil([&] { return m_bus.canReadLine(); }, 5000))
            return {};
        return QString::fromUtf8(m_bus.readLine()).trimmed();
    }
};

TEST_F(RunScript, HelpPrintsItsOptionsAndDoesNothingElse)
{
    const ProgramRun r = runSh({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    for (const char* option : {"--no-engine", "--engine-source ARCHIVE", "--no-build", "-h, --help"})
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(option))) << option << "\n" << r.describe();
    EXPECT_FALSE(r.out.contains(QStringLiteral("run: "))) << r.describe();
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/.local"))) << "--help installed something";
}

TEST_F(RunScript, InstallsBuildsTheEngineFromAnArchiveAndStartsDetachedThenUpdatesInPlace)
{
    ASSERT_FALSE(m_busAddress.isEmpty());
    if (systemServerInstalled())
        GTEST_SKIP() << "a whisper-server is installed on this machine";
    const QString archive = QStringLiteral(SAYVANE_WHISPER_ARCHIVE);
    ASSERT_TRUE(QFileInfo::exists(archive)) << "no whisper.cpp release archive at " << archive.toStdString();

    const ProgramRun first = runSh({QStringLiteral("--no-build"), QStringLiteral("--engine-source"), archive});
    ASSERT_EQ(first.exitCode, 0) << first.describe();

    // The program, a menu entry that the desktop accepts and that names it, its icon and metadata.
    EXPECT_TRUE(QFileInfo(program()).isExecutable() && !QFileInfo(program()).isSymLink()) << first.describe();
    const ProgramRun validate = runProgram(QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")),
                                           {desktopEntry()}, scriptEnvironment());
    EXPECT_EQ(validate.exitCode, 0) << validate.describe();
    EXPECT_TRUE(readFile(desktopEntry()).contains("\nExec=\"" + program().toUtf8() + "\"\n"));
    EXPECT_TRUE(
        QFileInfo::exists(home() + QStringLiteral("/.local/share/icons/hicolor/scalable/apps/" SAYVANE_APP_ID ".svg")));
    EXPECT_TRUE(QFileInfo::exists(home() + QStringLiteral("/.local/share/metainfo/" SAYVANE_APP_ID ".metainfo.xml")));

    // whisper-server built from the archive, where Sayvane finds it.
    EXPECT_TRUE(first.out.contains(QStringLiteral("done (100%): whisper-server installed as ") + userServer()))
        << first.describe();
    const ProgramRun check = runProgram(program(), {QStringLiteral("--check")}, scriptEnvironment());
    EXPECT_TRUE(check.out.contains(QStringLiteral("whisper-server: ") + userServer() + QLatin1Char('\n')))
        << check.describe();

    // Sayvane runs in a session of its own, so the end of the shell's session does not end it.
    EXPECT_TRUE(first.out.contains(QStringLiteral("run: Sayvane is running."))) << first.describe();
    ASSERT_TRUE(waitUntil([&] { return runningCopies(program()).size() == 1; }, 5000));
    const qint64 pid = runningCopies(program()).first();
    EXPECT_NE(::getsid(static_cast<pid_t>(pid)), ::getsid(0));
    QThread::msleep(500);
    EXPECT_EQ(runningCopies(program()), QList<qint64>{pid}) << "Sayvane ended after its start";

    // Run again: the installation is replaced in place and the running Sayvane restarted; the engine stays.
    const ProgramRun second = runSh({QStringLiteral("--no-build")});
    ASSERT_EQ(second.exitCode, 0) << second.describe();
    EXPECT_TRUE(second.out.contains(QStringLiteral("run: restarting the running Sayvane"))) << second.describe();
    EXPECT_FALSE(second.out.contains(QStringLiteral("whisper-server"))) << second.describe();
    ASSERT_TRUE(waitUntil(
        [&] {
            const QList<qint64> now = runningCopies(program());
            return now.size() == 1 && now.first() != pid;
        },
        10000))
        << second.describe();
}

TEST_F(RunScript, WithoutAnEngineItSaysHowToGetOneAndStillStarts)
{
    ASSERT_FALSE(m_busAddress.isEmpty());
    if (systemServerInstalled())
        GTEST_SKIP() << "a whisper-server is installed on this machine";
    // An earlier version linked the command to the build; the copy replaces the link, not the build.
    const QString built = QStringLiteral(SAYVANE_BUILD_DIR "/bin/sayvane");
    const QByteArray builtBefore = readFile(built);
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/.local/bin")));
    ASSERT_TRUE(QFile::link(built, program()));

    const ProgramRun r = runSh({QStringLiteral("--no-build"), QStringLiteral("--no-engine")});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_TRUE(r.out.contains(QStringLiteral("run: whisper-server is missing"))) << r.describe();
    EXPECT_TRUE(r.out.contains(QStringLiteral("scripts/install-whisper-server.sh"))) << r.describe();
    EXPECT_TRUE(r.out.contains(QStringLiteral("~/.local/bin is not on your PATH"))) << r.describe();
    EXPECT_FALSE(QFileInfo(program()).isSymLink());
    EXPECT_EQ(readFile(built), builtBefore);
    EXPECT_TRUE(waitUntil([&] { return runningCopies(program()).size() == 1; }, 5000)) << r.describe();

    // Sayvane's own options run the installed program in the foreground.
    const ProgramRun version = runSh({QStringLiteral("--no-build"), QStringLiteral("--no-engine"), QStringLiteral("--"),
                                      QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.describe();
    EXPECT_TRUE(version.out.contains(
        QRegularExpression(QStringLiteral("^Sayvane \\S+ \\(build"), QRegularExpression::MultilineOption)))
        << version.describe();
}

}  // namespace
}  // namespace sayvane::test
