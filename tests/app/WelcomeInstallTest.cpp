// The Welcome window's "Install whisper-server" in the shell: the build goes
// on after the window is closed, and how it ends is logged; a failure nobody
// sees on screen is said in a notice that opens the Welcome again. The build
// tree's copy of the install script builds the test's own repository.
#include "AppShellFixture.h"

#include "../ui/windows/WindowsFixture.h"

#include "core/Paths.h"
#include "support/FakeWhisperRepository.h"
#include "ui/EngineInstaller.h"
#include "ui/SettingsView.h"
#include "ui/WelcomeView.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace sayvane::test {
namespace {

class WelcomeInstallTest : public AppShellTest {
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        ASSERT_TRUE(repository.error().isEmpty()) << repository.error().toStdString();
    }

    // The shell with the real Welcome (and Settings) view, the Welcome
    // window open.
    void openWelcome()
    {
        AppEnvironment env = environment();
        env.makeSettingsView = [this](ConfigStore& store, EngineControl& engine, ModelDownloader& downloader,
                                      EngineInstaller& installer) -> QWidget* {
            return new SettingsView(store, engine, downloader, installer, services, clock);
        };
        env.makeWelcomeView = [this](ConfigStore& store, EngineControl& engine, ModelDownloader& downloader,
                                     EngineInstaller& installer, std::function<void()> onDone) -> QWidget* {
            return new WelcomeView(store, engine, downloader, installer, services, std::move(onDone), clock);
        };
        app = std::make_unique<AppDelegate>(std::move(env));
        app->launch();
        app->runFirstRunWindowRule();  // the first run: Welcome opens
        ASSERT_NE(welcomeWindow(), nullptr);
        view = welcomeWindow()->findChild<WelcomeView*>();
        ASSERT_NE(view, nullptr);
        view->engineInstaller().setScript(QStringLiteral(SAYVANE_BUILD_DIR "/share/sayvane/install-whisper-server.sh"));
    }
    QWidget* welcomeWindow() const { return windows().welcomeWindow(); }

    // Presses "Install whisper-server", closes the Welcome window at once
    // unless told not to, and waits for the script to end.
    bool install(bool closeWindow)
    {
        view->findChild<QPushButton*>(QStringLiteral("installEngine"))->click();
        if (closeWindow)
            welcomeWindow()->close();
        EXPECT_EQ(view->engineInstaller().phase(), EngineInstaller::Phase::running);
        return waitUntil([&] { return view->engineInstaller().phase() != EngineInstaller::Phase::running; }, 120000);
    }

    FakeServices services;
    WelcomeView* view = nullptr;
    FakeWhisperRepository repository;
    ScopedEnv repo{"SAYVANE_WHISPER_REPO", repository.url().toUtf8()};
    ScopedEnv ref{"SAYVANE_WHISPER_REF", "v9.9.9"};
    // The script's build folder and lock are this test's own.
    ScopedEnv cache{"XDG_CACHE_HOME", (TestHome::current()->path() + QStringLiteral("/.cache")).toUtf8()};
};

TEST_F(WelcomeInstallTest, AFailureAfterTheWindowClosedIsSaidInANoticeThatOpensItAgain)
{
    QTemporaryDir tools;
    ScopedEnv path("PATH", pathWithoutGit(tools).toUtf8());
    openWelcome();
    ASSERT_TRUE(install(true));
    const EngineInstaller& installer = view->engineInstaller();
    ASSERT_EQ(installer.phase(), EngineInstaller::Phase::failed);
    ASSERT_TRUE(installer.errorText().contains(QStringLiteral("apt install git")))
        << installer.errorText().toStdString();
    EXPECT_FALSE(welcomeWindow()->isVisible());

    // The script's own words, in the notice and in one log line.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("whisper-server was not installed"));
    EXPECT_EQ(alerts[0].informative, installer.errorText());
    const QString logged =
        QStringLiteral("engine: installing whisper-server failed — ") + installer.errorText().simplified();
    EXPECT_TRUE(logged.contains(QStringLiteral("needs git, which is not installed. Install it with: ")))
        << logged.toStdString();
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("engine: ")), QStringList{logged});

    // Its action brings the same window back, which says why and offers the
    // installation again.
    ASSERT_EQ(alerts[0].actions.size(), 1);
    EXPECT_EQ(alerts[0].actions[0].label, QStringLiteral("Open Welcome"));
    QWidget* window = welcomeWindow();
    alerts[0].actions[0].run();
    EXPECT_EQ(welcomeWindow(), window);
    EXPECT_TRUE(window->isVisible());
    auto* detail =
        view->findChild<QWidget*>(QStringLiteral("engineStep"))->findChild<QLabel*>(QStringLiteral("detail"));
    EXPECT_EQ(detail->text(), QStringLiteral("whisper-server was not installed: ") + installer.errorText());

    // A failure the open window shows is logged, with no notice on top.
    ASSERT_TRUE(install(false));
    EXPECT_EQ(installer.phase(), EngineInstaller::Phase::failed);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("engine: ")), (QStringList{logged, logged}));
}

TEST_F(WelcomeInstallTest, ASuccessAfterTheWindowClosedIsLoggedAndTheEngineRestarts)
{
    openWelcome();
    app->engine();
    const int starts = engine->starts;
    ASSERT_TRUE(install(true));
    const EngineInstaller& installer = view->engineInstaller();
    ASSERT_EQ(installer.phase(), EngineInstaller::Phase::succeeded) << installer.log().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(Paths::userServerFile()).isExecutable());
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("engine: ")),
              QStringList{QStringLiteral("engine: whisper-server installed as ") + Paths::userServerFile()});
    EXPECT_TRUE(alerts.empty());
    EXPECT_GT(engine->starts, starts);
    EXPECT_FALSE(welcomeWindow()->isVisible());
}

TEST_F(WelcomeInstallTest, AfterFinishLaterSettingsOffersTheSameInstaller)
{
    openWelcome();
    welcomeWindow()->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
    EXPECT_FALSE(welcomeWindow()->isVisible());
    app->engine();
    // What the real engine does without its program.
    engine->setState(EngineControl::State::failed);
    const int starts = engine->starts;

    // The tray's problem line leads to Settings → Engine, which installs it.
    ASSERT_TRUE(tray().statusMenuItem()->isEnabled()) << tray().statusMenuItem()->text().toStdString();
    tray().statusMenuItem()->trigger();
    QWidget* settings = windows().settingsWindow();
    ASSERT_NE(settings, nullptr);
    auto* view = settings->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    auto* install = view->findChild<QPushButton*>(QStringLiteral("installEngine"));
    auto* choose = view->findChild<QPushButton*>(QStringLiteral("chooseServer"));
    ASSERT_NE(install, nullptr);
    EXPECT_TRUE(install->isVisibleTo(view));
    EXPECT_EQ(install->text(), QStringLiteral("Install whisper-server"));
    EXPECT_EQ(install->parentWidget(), choose->parentWidget()) << "beside Choose…";
    EngineInstaller& installer = view->engineInstaller();
    installer.setScript(QStringLiteral(SAYVANE_BUILD_DIR "/share/sayvane/install-whisper-server.sh"));
    install->click();
    ASSERT_EQ(installer.phase(), EngineInstaller::Phase::running);
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("installProgress"))->isVisibleTo(view));
    EXPECT_FALSE(install->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return installer.phase() != EngineInstaller::Phase::running; }, 120000));
    ASSERT_EQ(installer.phase(), EngineInstaller::Phase::succeeded) << installer.log().join('\n').toStdString();

    // Found now: the engine starts again, and the offer is gone.
    EXPECT_TRUE(QFileInfo(Paths::userServerFile()).isExecutable());
    EXPECT_GT(engine->starts, starts);
    EXPECT_FALSE(install->isVisibleTo(view));
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("installProgress"))->isVisibleTo(view));
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("engine: ")),
              QStringList{QStringLiteral("engine: whisper-server installed as ") + Paths::userServerFile()});
}

TEST_F(WelcomeInstallTest, ABuildStartedInWelcomeShowsInSettingsAndRunsOnce)
{
    openWelcome();
    app->engine();
    const int starts = engine->starts;
    app->openSettings();
    auto* settings = windows().settingsWindow()->findChild<SettingsView*>();
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(&settings->engineInstaller(), &view->engineInstaller()) << "one installer for both windows";
    const EngineInstaller& installer = view->engineInstaller();

    view->findChild<QPushButton*>(QStringLiteral("installEngine"))->click();
    ASSERT_EQ(installer.phase(), EngineInstaller::Phase::running);
    // Settings follows the build, and offers no second one.
    auto* install = settings->findChild<QPushButton*>(QStringLiteral("installEngine"));
    EXPECT_TRUE(settings->findChild<QWidget*>(QStringLiteral("installProgress"))->isVisibleTo(settings));
    EXPECT_FALSE(install->isEnabled());
    EXPECT_FALSE(view->findChild<QPushButton*>(QStringLiteral("installEngine"))->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return installer.phase() != EngineInstaller::Phase::running; }, 120000));
    ASSERT_EQ(installer.phase(), EngineInstaller::Phase::succeeded) << installer.log().join('\n').toStdString();

    EXPECT_EQ(installer.log().filter(QStringLiteral("step 1/5")).size(), 1) << "the script ran once";
    EXPECT_EQ(engine->starts, starts + 1) << "restarted once, by the window that started the build";
    EXPECT_FALSE(settings->findChild<QWidget*>(QStringLiteral("installProgress"))->isVisibleTo(settings));
    EXPECT_FALSE(install->isVisibleTo(settings)) << "found now";
}

TEST_F(WelcomeInstallTest, AFailedInstallInSettingsSaysWhyWithTheLog)
{
    QTemporaryDir tools;
    ScopedEnv path("PATH", pathWithoutGit(tools).toUtf8());
    openWelcome();
    welcomeWindow()->close();
    app->openSettings();
    auto* view = windows().settingsWindow()->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    EngineInstaller& installer = view->engineInstaller();
    installer.setScript(QStringLiteral(SAYVANE_BUILD_DIR "/share/sayvane/install-whisper-server.sh"));
    view->findChild<QPushButton*>(QStringLiteral("installEngine"))->click();
    ASSERT_TRUE(waitUntil([&] { return installer.phase() != EngineInstaller::Phase::running; }, 120000));
    ASSERT_EQ(installer.phase(), EngineInstaller::Phase::failed);
    auto* error = view->findChild<QLabel*>(QStringLiteral("installError"));
    EXPECT_TRUE(error->isVisibleTo(view));
    EXPECT_EQ(error->text(), QStringLiteral("whisper-server was not installed: ") + installer.errorText());
    auto* showLog = view->findChild<QPushButton*>(QStringLiteral("showInstallLog"));
    ASSERT_TRUE(showLog->isVisibleTo(view));
    showLog->click();
    auto* log = view->findChild<QPlainTextEdit*>(QStringLiteral("installLog"));
    EXPECT_TRUE(log->isVisibleTo(view));
    EXPECT_EQ(log->toPlainText(), installer.log().join(QLatin1Char('\n')));
    // Settings shows it: no notice on top, and the offer stays.
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(view->findChild<QPushButton*>(QStringLiteral("installEngine"))->isVisibleTo(view));
}

}  // namespace
}  // namespace sayvane::test
