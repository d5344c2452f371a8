#include "WindowsFixture.h"

#include "config/ConfigStore.h"
#include "config/KeyBinding.h"
#include "core/ManualClock.h"
#include "core/Paths.h"
#include "core/PlatformTexts.h"
#include "models/ModelChoice.h"
#include "models/ModelDownloader.h"
#include "models/WhisperModel.h"
#include "support/FakeWhisperRepository.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"
#include "transcription/WhisperEngineControl.h"
#include "transcription/WhisperServerLocator.h"
#include "ui/EngineInstaller.h"
#include "ui/WelcomeView.h"
#include "ui/settings/KeyRecorderField.h"

#include <QApplication>
#include <QKeyEvent>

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

// The model the first launch fetches on this computer.
const WhisperModel& firstModelHere()
{
    const Config config = Config::defaults();
    return ModelChoice::firstModel(ModelChoice::Computer::here(config), config.language);
}

using namespace std::chrono_literals;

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
    QString detail(const char* name) const
    {
        auto* label = step(name)->findChild<QLabel*>(QStringLiteral("detail"));
        return shown(label, view.get()) ? label->text() : QString();
    }

    void open()
    {
        view = std::make_unique<WelcomeView>(
            store, engineControl, downloader, installer, services, [this] { ++doneCalls; }, clock);
        view->show();
    }

    QWidget* step(const char* name) const { return view->findChild<QWidget*>(QString::fromLatin1(name)); }
    bool stepShown(const char* name) const { return shown(step(name), view.get()); }
    bool stepDone(const char* name) const
    {
        return step(name)->findChild<QWidget*>(QStringLiteral("icon"))->property("done").toBool();
    }
    // The number the step shows while not done.
    int stepNumber(const char* name) const
    {
        return step(name)->findChild<QWidget*>(QStringLiteral("icon"))->property("number").toInt();
    }
    bool actionShown(const char* stepName, const QString& name) const
    {
        QWidget* action = step(stepName)->findChild<QWidget*>(name);
        EXPECT_NE(action, nullptr) << name.toStdString();
        return shown(action, view.get());
    }
    QString closeText() const { return view->findChild<QPushButton*>(QStringLiteral("closeButton"))->text(); }

    std::unique_ptr<WelcomeView> view;
    int doneCalls = 0;
};

struct DoneCase {
    bool trusted;
    bool modelFile;
};

TEST_F(WelcomeViewTest, EachStepIsDoneByItsOwnCondition)
{
    // A session where keyboard access can be missing (Wayland): its step
    // comes first.
    const DoneCase cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const DoneCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.trusted << c.modelFile);
        QFile::remove(store.config().modelPath);
        if (c.modelFile)
            touch(store.config().modelPath);
        services.trusted = c.trusted;
        open();

        EXPECT_TRUE(stepShown("keyboardStep"));
        EXPECT_EQ(stepNumber("keyboardStep"), 1);
        EXPECT_EQ(stepNumber("modelStep"), 2);
        EXPECT_EQ(stepDone("keyboardStep"), c.trusted);
        EXPECT_EQ(detail("keyboardStep"), c.trusted ? QString() : services.keyboardHelp);
        EXPECT_EQ(stepDone("modelStep"), c.modelFile);
        EXPECT_EQ(actionShown("modelStep", QStringLiteral("download")), !c.modelFile);
        EXPECT_EQ(tagline(), QStringLiteral("Fast, private dictation. Two quick steps and you're talking."));

        const bool all = c.trusted && c.modelFile;
        EXPECT_EQ(view->allDone(), all);
        EXPECT_EQ(closeText(), all ? QStringLiteral("Start Dictating") : QStringLiteral("Finish Later"));
    }
}

TEST_F(WelcomeViewTest, OnX11ThereIsNoStepThatCannotFail)
{
    // The X server hands out raw key events or does not: with them there
    // is no keyboard step, and no microphone step anywhere.
    services.accessCanChange = false;
    open();
    EXPECT_FALSE(stepShown("keyboardStep"));
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("microphoneStep")), nullptr);
    EXPECT_EQ(stepNumber("modelStep"), 1);
    EXPECT_EQ(tagline(), QStringLiteral("Fast, private dictation. One quick step and you're talking."));
    touch(store.config().modelPath);
    view->refresh();
    EXPECT_TRUE(view->allDone());

    // An X server without them: something really is missing, and the step
    // says what to do.
    services.trusted = false;
    open();
    EXPECT_TRUE(stepShown("keyboardStep"));
    EXPECT_FALSE(stepDone("keyboardStep"));
    EXPECT_EQ(detail("keyboardStep"), services.keyboardHelp);
    EXPECT_FALSE(view->allDone());
}

TEST_F(WelcomeViewTest, TickerPicksUpKeyboardAccessAndAMissingModel)
{
    services.trusted = false;
    touch(store.config().modelPath);
    open();
    EXPECT_FALSE(stepDone("keyboardStep"));
    EXPECT_TRUE(step("keyboardStep")->findChildren<QPushButton*>().isEmpty()) << "nothing to click: no dialog";

    // Granted meanwhile: the next tick, within 1.5 s, shows it; the step stays.
    services.trusted = true;
    clock.advance(1400ms);
    EXPECT_FALSE(stepDone("keyboardStep"));
    clock.advance(100ms);
    EXPECT_TRUE(stepDone("keyboardStep"));
    EXPECT_TRUE(stepShown("keyboardStep"));
    EXPECT_EQ(detail("keyboardStep"), QString());
    EXPECT_EQ(closeText(), QStringLiteral("Start Dictating"));

    // The model file goes away while the window is open.
    QFile::remove(store.config().modelPath);
    clock.advance(1500ms);
    EXPECT_FALSE(stepDone("modelStep"));
    EXPECT_TRUE(actionShown("modelStep", QStringLiteral("download")));
    EXPECT_EQ(closeText(), QStringLiteral("Finish Later"));
}

TEST_F(WelcomeViewTest, ModelStepFollowsModelPathOnly)
{
    open();
    EXPECT_FALSE(stepDone("modelStep"));
    const QString compact = firstModelHere().path();
    touch(compact);  // installed, but not the configured model
    view->refresh();
    EXPECT_FALSE(stepDone("modelStep"));

    Config c = store.config();
    c.modelPath = compact;
    store.setConfig(c);
    EXPECT_TRUE(stepDone("modelStep"));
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
    const QString name = firstModelHere().fileName;
    ASSERT_TRUE(downloader.progress().contains(name));
    ASSERT_TRUE(waitUntil([&] { return downloader.progress().value(name) > 0.99; }));
    EXPECT_FALSE(actionShown("modelStep", QStringLiteral("download")));
    EXPECT_TRUE(actionShown("modelStep", QStringLiteral("downloadProgress")));
    EXPECT_EQ(step("modelStep")->findChild<QLabel*>(QStringLiteral("percent"))->text(), QStringLiteral("99%"));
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
    EXPECT_EQ(detail("modelStep"), QString());
    view->findChild<QPushButton*>(QStringLiteral("download"))->click();
    const QString name = firstModelHere().fileName;
    ASSERT_TRUE(waitUntil([&] { return downloader.errors().contains(name); }, 10000));
    EXPECT_EQ(detail("modelStep"), QStringLiteral("The download failed: ") + downloader.errors().value(name));
    EXPECT_TRUE(actionShown("modelStep", QStringLiteral("download")));
    EXPECT_FALSE(actionShown("modelStep", QStringLiteral("downloadProgress")));
}

// --- the engine step -----------------------------------------------------------

TEST_F(WelcomeViewTest, TheEngineStepIsOfferedOnlyWhileWhisperServerIsMissing)
{
    touch(store.config().modelPath);
    open();
    EXPECT_FALSE(shown(step("engineStep"), view.get())) << "found: two steps";
    EXPECT_EQ(tagline(), QStringLiteral("Fast, private dictation. Two quick steps and you're talking."));
    EXPECT_EQ(closeText(), QStringLiteral("Start Dictating"));

    setServerPath(TestHome::current()->path() + QStringLiteral("/nowhere/whisper-server"));
    if (WhisperServerLocator::resolveServerPath(store.config().whisperServerPath))
        GTEST_SKIP() << "a whisper-server is installed on this machine";
    EXPECT_TRUE(shown(step("engineStep"), view.get()));
    EXPECT_FALSE(stepDone("engineStep"));
    EXPECT_EQ(stepNumber("engineStep"), 3);
    EXPECT_EQ(tagline(), QStringLiteral("Fast, private dictation. Three quick steps and you're talking."));
    EXPECT_TRUE(actionShown("engineStep", QStringLiteral("installEngine")));
    EXPECT_TRUE(actionShown("engineStep", QStringLiteral("chooseEngine")));
    EXPECT_FALSE(view->allDone());
    EXPECT_EQ(closeText(), QStringLiteral("Finish Later"));

    // "Choose…" cancelled changes nothing; a program picked becomes the path.
    view->findChild<QPushButton*>(QStringLiteral("chooseEngine"))->click();
    EXPECT_EQ(services.calls.last(), QStringLiteral("choose:Choose whisper-server"));
    EXPECT_FALSE(stepDone("engineStep"));
    services.chosenProgram = QStandardPaths::findExecutable(QStringLiteral("true"));
    view->findChild<QPushButton*>(QStringLiteral("chooseEngine"))->click();
    EXPECT_EQ(store.config().whisperServerPath, services.chosenProgram);
    EXPECT_TRUE(stepDone("engineStep")) << "the step stays, ticked";
    EXPECT_TRUE(shown(step("engineStep"), view.get()));
    EXPECT_EQ(closeText(), QStringLiteral("Start Dictating"));

    // A remote service needs no engine.
    setServerPath(QString());
    Config c = store.config();
    c.provider = TranscriptionProvider::groq;
    store.setConfig(c);
    EXPECT_FALSE(shown(step("engineStep"), view.get()));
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

    static bool systemServerInstalled() { return WhisperServerLocator::resolveServerPath(QString()).has_value(); }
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
    ASSERT_TRUE(shown(step("engineStep"), view.get()));

    ASSERT_TRUE(install());
    EngineInstaller& installer = view->engineInstaller();
    ASSERT_EQ(installer.phase(), EngineInstaller::Phase::succeeded) << installer.log().join('\n').toStdString();
    EXPECT_EQ(installer.percent(), 100);
    EXPECT_EQ(installer.installedPath(), Paths::userServerFile());
    EXPECT_TRUE(QFileInfo(Paths::userServerFile()).isExecutable());
    EXPECT_TRUE(stepDone("engineStep"));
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
    EXPECT_EQ(detail("engineStep"), QStringLiteral("whisper-server was not installed: ") + installer.errorText());
    EXPECT_FALSE(stepDone("engineStep"));
    EXPECT_TRUE(actionShown("engineStep", QStringLiteral("installEngine")));
    EXPECT_TRUE(view->findChild<QPushButton*>(QStringLiteral("installEngine"))->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(Paths::userServerFile()));

    // The log holds every line the script wrote.
    auto* showLog = view->findChild<QPushButton*>(QStringLiteral("showInstallLog"));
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

namespace sayvane::test {
namespace {

TEST_F(WelcomeViewTest, TheDictationKeyIsChosenByPressingIt)
{
    Config c = store.config();
    c.activationMode = ActivationMode::toggle;
    store.setConfig(c);
    open();
    auto* recorder = view->findChild<KeyRecorderField*>(QStringLiteral("welcomeKeyRecorder"));
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->text(), QStringLiteral("Right Alt"));
    recorder->click();
    EXPECT_EQ(recorder->text(), QStringLiteral("Press the key you want…"));
    for (auto [type, code] : {std::pair{QEvent::KeyPress, 125},
                              {QEvent::KeyPress, 32},
                              {QEvent::KeyRelease, 32},
                              {QEvent::KeyRelease, 125}}) {
        QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, quint32(code + 8), 0, 0);
        QApplication::sendEvent(recorder, &event);
    }
    EXPECT_EQ(KeyBinding::listText(store.config().bindings()), QStringLiteral("Super+D:toggle"));
    EXPECT_EQ(recorder->text(), QStringLiteral("Super+D"));
    EXPECT_EQ(services.calls, QStringList({"pause keys", "resume keys"}));
}

}  // namespace
}  // namespace sayvane::test
