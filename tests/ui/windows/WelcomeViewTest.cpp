#include "WindowsFixture.h"

#include "config/ConfigStore.h"
#include "core/ManualClock.h"
#include "core/PlatformTexts.h"
#include "models/ModelDownloader.h"
#include "models/WhisperModel.h"
#include "core/Paths.h"
#include "support/FakeWhisperRepository.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"
#include "transcription/WhisperEngineControl.h"
#include "transcription/WhisperServerLocator.h"
#include "ui/EngineInstaller.h"
#include "ui/WelcomeView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace sayvane::test {
namespace {

using namespace std::chrono_literals;
using Mic = Permissions::MicrophoneStatus;

class WelcomeViewTest : public ::testing::Test, protected WindowParts {
protected:
    // A whisper-server is there unless a test takes it away.
    void SetUp() override { setServerPath(QStandardPaths::findExecutable(QStringLiteral("true"))); }
    void setServerPath(const QString& path)
    {
        Config c = store.config();
        c.whisperServerPath = path;
        store.setConfig(c);
    }
    QString tagline() const { return view->findChild<QLabel*>(QStringLiteral("tagline"))->text(); }
    QString detail(int number) const
    {
        auto* label = step(number)->findChild<QLabel*>(QStringLiteral("detail"));
        return shown(label, view.get()) ? label->text() : QString();
    }

    void open()
    {
        view = std::make_unique<WelcomeView>(store, engineControl, downloader, services, [this] { ++doneCalls; },
                                             clock);
        view->show();
    }

    QWidget* step(int number) const { return view->findChild<QWidget*>(QStringLiteral("step%1").arg(number)); }
    bool stepDone(int number) const
    {
        return step(number)->findChild<QWidget*>(QStringLiteral("icon"))->property("done").toBool();
    }
    bool actionShown(int number, const QString& name) const
    {
        QWidget* action = step(number)->findChild<QWidget*>(name);
        EXPECT_NE(action, nullptr) << name.toStdString();
        return shown(action, view.get());
    }
    QString closeText() const { return view->findChild<QPushButton*>(QStringLiteral("closeButton"))->text(); }

    std::unique_ptr<WelcomeView> view;
    int doneCalls = 0;
};

struct DoneCase {
    Mic mic;
    bool trusted;
    bool modelFile;
};

TEST_F(WelcomeViewTest, EachStepIsDoneByItsOwnCondition)
{
    const DoneCase cases[] = {
        {Mic::authorized, true, true},   {Mic::notDetermined, true, true}, {Mic::denied, true, true},
        {Mic::authorized, false, true},  {Mic::authorized, true, false},  {Mic::restricted, false, false},
    };
    for (const DoneCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mic) << c.trusted << c.modelFile);
        QFile::remove(store.config().modelPath);
        if (c.modelFile)
            touch(store.config().modelPath);
        services.mic = c.mic;
        services.trusted = c.trusted;
        open();

        const bool micDone = c.mic == Mic::authorized;
        EXPECT_EQ(stepDone(1), micDone);
        EXPECT_EQ(actionShown(1, QStringLiteral("allowMicrophone")), c.mic == Mic::notDetermined);
        EXPECT_EQ(actionShown(1, QStringLiteral("fixMicrophone")), !micDone && c.mic != Mic::notDetermined);
        EXPECT_EQ(stepDone(2), c.trusted);
        EXPECT_EQ(actionShown(2, QStringLiteral("enableAccessibility")), !c.trusted);
        EXPECT_EQ(stepDone(3), c.modelFile);
        EXPECT_EQ(actionShown(3, QStringLiteral("download")), !c.modelFile);

        const bool all = micDone && c.trusted && c.modelFile;
        EXPECT_EQ(view->allDone(), all);
        EXPECT_EQ(closeText(), all ? QStringLiteral("Start Dictating") : QStringLiteral("Finish Later"));
    }
}

TEST_F(WelcomeViewTest, TickerPicksUpPermissionChangesAndAMissingModel)
{
    services.mic = Mic::notDetermined;
    services.trusted = false;
    touch(store.config().modelPath);
    open();
    EXPECT_TRUE(actionShown(1, QStringLiteral("allowMicrophone")));
    view->findChild<QPushButton*>(QStringLiteral("allowMicrophone"))->click();
    view->findChild<QPushButton*>(QStringLiteral("enableAccessibility"))->click();
    EXPECT_EQ(services.calls, QStringList({QStringLiteral("requestMicrophone"), QStringLiteral("promptAccessibility"),
                                           QStringLiteral("open:Privacy_Accessibility")}));

    // The user declines: the next tick offers the fix.
    services.mic = Mic::denied;
    clock.advance(1400ms);
    EXPECT_TRUE(actionShown(1, QStringLiteral("allowMicrophone")));
    clock.advance(100ms);
    EXPECT_FALSE(actionShown(1, QStringLiteral("allowMicrophone")));
    EXPECT_TRUE(actionShown(1, QStringLiteral("fixMicrophone")));
    view->findChild<QPushButton*>(QStringLiteral("fixMicrophone"))->click();
    EXPECT_EQ(services.calls.last(), QStringLiteral("fix:Microphone"));

    services.mic = Mic::authorized;
    services.trusted = true;
    clock.advance(1500ms);
    EXPECT_TRUE(stepDone(1));
    EXPECT_TRUE(stepDone(2));
    EXPECT_EQ(closeText(), QStringLiteral("Start Dictating"));

    // The model file goes away while the window is open.
    QFile::remove(store.config().modelPath);
    clock.advance(1500ms);
    EXPECT_FALSE(stepDone(3));
    EXPECT_TRUE(actionShown(3, QStringLiteral("download")));
    EXPECT_EQ(closeText(), QStringLiteral("Finish Later"));
}

TEST_F(WelcomeViewTest, ModelStepFollowsModelPathOnly)
{
    open();
    EXPECT_FALSE(stepDone(3));
    const QString compact = WhisperModel::firstLaunchModel().path();
    touch(compact);  // installed, but not the configured model
    view->refresh();
    EXPECT_FALSE(stepDone(3));

    Config c = store.config();
    c.modelPath = compact;
    store.setConfig(c);
    EXPECT_TRUE(stepDone(3));
}

TEST_F(WelcomeViewTest, DownloadShowsItsProgressAsATruncatedPercentage)
{
    StallingServer server;
    server.length = 1000;
    server.sent = 999;
    ASSERT_TRUE(server.listen());
    ScopedEnv repository("SAYVANE_MODEL_REPOSITORY_URL", server.repositoryUrl());
    open();

    view->findChild<QPushButton*>(QStringLiteral("download"))->click();
    const QString name = QStringLiteral("ggml-large-v3-turbo-q5_0.bin");
    ASSERT_TRUE(downloader.progress().contains(name));
    ASSERT_TRUE(waitUntil([&] { return downloader.progress().value(name) > 0.99; }));
    EXPECT_FALSE(actionShown(3, QStringLiteral("download")));
    EXPECT_TRUE(actionShown(3, QStringLiteral("downloadProgress")));
    EXPECT_EQ(step(3)->findChild<QLabel*>(QStringLiteral("percent"))->text(), QStringLiteral("99%"));
}

TEST_F(WelcomeViewTest, ClosingButtonCallsOnDone)
{
    open();
    int signalled = 0;
    QObject::connect(view.get(), &WelcomeView::done, [&] { ++signalled; });
    view->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(signalled, 1);
    EXPECT_TRUE(view->isVisible());  // closing the window is the owner's business

    bool boldKey = false;
    for (QLabel* label : view->findChildren<QLabel*>())
        boldKey = boldKey || label->text().contains(QStringLiteral("<b>") + PlatformTexts::welcomeHoldKey() + "</b>");
    EXPECT_TRUE(boldKey);
}

TEST_F(WelcomeViewTest, AFailedDownloadSaysSoAndOffersTheDownloadAgain)
{
    ScopedEnv repository("SAYVANE_MODEL_REPOSITORY_URL", "http://127.0.0.1:9/");
    open();
    EXPECT_EQ(detail(3), QString());
    view->findChild<QPushButton*>(QStringLiteral("download"))->click();
    const QString name = WhisperModel::firstLaunchModel().fileName;
    ASSERT_TRUE(waitUntil([&] { return downloader.errors().contains(name); }, 10000));
    EXPECT_EQ(detail(3), QStringLiteral("The download failed: ") + downloader.errors().value(name));
    EXPECT_TRUE(actionShown(3, QStringLiteral("download")));
    EXPECT_FALSE(actionShown(3, QStringLiteral("downloadProgress")));
}

// --- the engine step -----------------------------------------------------------

TEST_F(WelcomeViewTest, TheEngineStepIsOfferedOnlyWhileWhisperServerIsMissing)
{
    touch(store.config().modelPath);
    open();
    EXPECT_FALSE(shown(step(4), view.get())) << "found: three steps";
    EXPECT_EQ(tagline(), QStringLiteral("Fast, private dictation. Three quick steps and you're talking."));
    EXPECT_EQ(closeText(), QStringLiteral("Start Dictating"));

    setServerPath(TestHome::current()->path() + QStringLiteral("/nowhere/whisper-server"));
    if (WhisperServerLocator::resolveServerPath(store.config().whisperServerPath))
        GTEST_SKIP() << "a whisper-server is installed on this machine";
    EXPECT_TRUE(shown(step(4), view.get()));
    EXPECT_FALSE(stepDone(4));
    EXPECT_EQ(tagline(), QStringLiteral("Fast, private dictation. Four quick steps and you're talking."));
    EXPECT_TRUE(actionShown(4, QStringLiteral("installEngine")));
    EXPECT_TRUE(actionShown(4, QStringLiteral("chooseEngine")));
    EXPECT_FALSE(view->allDone());
    EXPECT_EQ(closeText(), QStringLiteral("Finish Later"));

    // "Choose…" cancelled changes nothing; a program picked becomes the path.
    view->findChild<QPushButton*>(QStringLiteral("chooseEngine"))->click();
    EXPECT_EQ(services.calls.last(), QStringLiteral("choose:Choose whisper-server"));
    EXPECT_FALSE(stepDone(4));
    services.chosenProgram = QStandardPaths::findExecutable(QStringLiteral("true"));
    view->findChild<QPushButton*>(QStringLiteral("chooseEngine"))->click();
    EXPECT_EQ(store.config().whisperServerPath, services.chosenProgram);
    EXPECT_TRUE(stepDone(4)) << "the step stays, ticked";
    EXPECT_TRUE(shown(step(4), view.get()));
    EXPECT_EQ(closeText(), QStringLiteral("Start Dictating"));

    // A remote service needs no engine.
    setServerPath(QString());
    Config c = store.config();
    c.provider = TranscriptionProvider::groq;
    store.setConfig(c);
    EXPECT_FALSE(shown(step(4), view.get()));
}

// The first run without a whisper-server: the Welcome offers to install it,
// the install script builds the test's own repository into the user's
// folder, and the engine then starts from there.
class WelcomeEngineInstallTest : public WelcomeViewTest {
protected:
    void SetUp() override
    {
        if (systemServerInstalled())
            GTEST_SKIP() << "a whisper-server is installed on this machine";
        ASSERT_TRUE(repository.error().isEmpty()) << repository.error().toStdString();
        setServerPath(QString());
        Config c = store.config();
        c.serverPort = freePort();
        store.setConfig(c);
        touch(c.modelPath);
    }

    static bool systemServerInstalled()
    {
        return WhisperServerLocator::resolveServerPath(QString()).has_value();
    }
    static int freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // Presses "Install whisper-server" and waits for the script to end.
    bool install()
    {
        view->engineInstaller().setScript(QStringLiteral(SAYVANE_BUILD_DIR "/share/sayvane/install-whisper-server.sh"));
        view->findChild<QPushButton*>(QStringLiteral("installEngine"))->click();
        return waitUntil([&] { return view->engineInstaller().phase() != EngineInstaller::Phase::running; }, 120000);
    }

    // The installed server is the whisper-server stand-in.
    FakeWhisperRepository repository{
        FakeWhisperRepository::serverRunning(helperPath(QStringLiteral("whisper-standin/whisper-server")))};
    ScopedEnv repo{"SAYVANE_WHISPER_REPO", repository.url().toUtf8()};
    ScopedEnv ref{"SAYVANE_WHISPER_REF", "v9.9.9"};
    // The script's build folder and lock are this test's own.
    ScopedEnv cache{"XDG_CACHE_HOME", (TestHome::current()->path() + QStringLiteral("/.cache")).toUtf8()};
    ScopedEnv standinRecord{"SAYVANE_STANDIN_RECORD",
                            (TestHome::current()->path() + QStringLiteral("/standin.jsonl")).toUtf8()};
};

TEST_F(WelcomeEngineInstallTest, InstallsWhisperServerIntoTheUserFolderAndTheEngineStartsFromThere)
{
    open();
    engineControl.start();
    EXPECT_EQ(engineControl.state(), EngineControl::State::failed) << "nothing to start yet";
    ASSERT_TRUE(shown(step(4), view.get()));

    ASSERT_TRUE(install());
    EngineInstaller& installer = view->engineInstaller();
    ASSERT_EQ(installer.phase(), EngineInstaller::Phase::succeeded) << installer.log().join('\n').toStdString();
    EXPECT_EQ(installer.percent(), 100);
    EXPECT_EQ(installer.installedPath(), Paths::userServerFile());
    EXPECT_TRUE(QFileInfo(Paths::userServerFile()).isExecutable());
    EXPECT_TRUE(stepDone(4));
    EXPECT_TRUE(installer.log().filter(QStringLiteral("step 4/5")).size() >= 1);

    // The engine was restarted and runs the program just installed.
    const bool ready = waitUntil(
        [&] {
            clock.advance(500ms);
            return engineControl.state() == EngineControl::State::ready;
        },
        10000);
    ASSERT_TRUE(ready) << engineControl.stateText().toStdString();
    const QList<QByteArray> events = readFile(qEnvironmentVariable("SAYVANE_STANDIN_RECORD")).split('\n');
    const QJsonObject start = QJsonDocument::fromJson(events.value(0)).object();
    EXPECT_EQ(start.value(QStringLiteral("argv")).toArray().at(0).toString(), Paths::userServerFile());
}

TEST_F(WelcomeEngineInstallTest, WithoutGitTheStepSaysWhatToInstall)
{
    QTemporaryDir tools;
    ScopedEnv path("PATH", pathWithoutGit(tools).toUtf8());
    open();
    ASSERT_TRUE(install());
    const EngineInstaller& installer = view->engineInstaller();
    EXPECT_EQ(installer.phase(), EngineInstaller::Phase::failed);
    EXPECT_TRUE(installer.errorText().startsWith(
        QStringLiteral("building whisper-server needs git, which is not installed. Install it with:\n")))
        << installer.errorText().toStdString();
    EXPECT_TRUE(installer.errorText().contains(QStringLiteral("apt install git")));
    EXPECT_EQ(detail(4), QStringLiteral("whisper-server was not installed: ") + installer.errorText());
    EXPECT_FALSE(stepDone(4));
    EXPECT_TRUE(actionShown(4, QStringLiteral("installEngine")));
    EXPECT_TRUE(view->findChild<QPushButton*>(QStringLiteral("installEngine"))->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(Paths::userServerFile()));

    // The log holds every line the script wrote.
    auto* showLog = view->findChild<QPushButton*>(QStringLiteral("showLog"));
    ASSERT_TRUE(shown(showLog, view.get()));
    showLog->click();
    const QString log = view->findChild<QPlainTextEdit*>(QStringLiteral("installLog"))->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("step 1/5 (0%)"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("error: building whisper-server needs git")));
}

TEST(EngineInstaller, WithoutItsScriptItFailsAtOnceWithASentence)
{
    EngineInstaller installer;
    installer.setScript(QStringLiteral("/nonexistent/install-whisper-server.sh"));
    int finished = 0;
    QObject::connect(&installer, &EngineInstaller::finished, [&](bool ok) { finished += ok ? 100 : 1; });
    installer.start();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(installer.phase(), EngineInstaller::Phase::failed);
    EXPECT_TRUE(installer.errorText().contains(QStringLiteral("install-whisper-server.sh")));
}

}  // namespace
}  // namespace sayvane::test
