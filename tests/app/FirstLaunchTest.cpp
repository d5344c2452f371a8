#include "AppShellFixture.h"

#include "app/SelfCheck.h"
#include "core/Paths.h"
#include "core/UserDefaults.h"
#include "models/ModelChoice.h"
#include "models/ModelDownloader.h"
#include "models/UpdateChecker.h"
#include "models/WhisperModel.h"
#include "support/TestFiles.h"
#include "support/http/LocalHttpServer.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTest>

using namespace std::chrono_literals;

namespace sayvane::test {
namespace {

// The model the first launch fetches on this computer.
const WhisperModel& firstModelHere()
{
    const Config config = Config::defaults();
    return ModelChoice::firstModel(ModelChoice::Computer::here(config), config.language);
}

using FirstLaunchTest = AppShellTest;

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST_F(FirstLaunchTest, TheFirstLaunchOpensWelcomeOnceAndFetchesAModel)
{
    launch();
    const QString first = firstModelHere().fileName;
    EXPECT_TRUE(downloader().progress().contains(first) || downloader().errors().contains(first));
    EXPECT_EQ(windows().welcomeWindow(), nullptr);
    clock.advance(999ms);
    EXPECT_EQ(windows().welcomeWindow(), nullptr);
    clock.advance(1ms);
    ASSERT_NE(windows().welcomeWindow(), nullptr);
    EXPECT_TRUE(windows().welcomeWindow()->isVisible());
    EXPECT_EQ(windows().welcomeWindow()->windowTitle(), QStringLiteral("Welcome to Sayvane"));
    EXPECT_TRUE(UserDefaults::boolValue(QStringLiteral("hasSeenWelcome")));
    EXPECT_EQ(windows().settingsWindow(), nullptr);
}

TEST_F(FirstLaunchTest, AnUnreadableSettingsFileIsSaidOnceAndStartsNoDownload)
{
    touch(Config::configURL());
    const QByteArray broken = "{ \"provider\": ";
    {
        QFile file(Config::configURL());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(broken);
    }
    // A check beforehand fails on it and leaves it for the launch to tell.
    const SelfCheck::Report check = SelfCheck::run(platform.services());
    EXPECT_FALSE(check.canDictate);
    EXPECT_TRUE(check.lines.contains(QStringLiteral("config: Your settings file could not be read; it is left as it is "
                                                    "at ~/.config/Sayvane/config.json, and the next start keeps it "
                                                    "aside and uses the defaults")))
        << check.lines.join('\n').toStdString();
    EXPECT_EQ(readFile(Config::configURL()), broken);
    EXPECT_TRUE(QDir(Paths::configFolder()).entryList({QStringLiteral("config.json.unreadable-*")}).isEmpty());

    launch();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Sayvane could not read its settings"));
    EXPECT_TRUE(
        alerts[0].informative.startsWith(QStringLiteral("Your settings file could not be read; it was kept as ")))
        << alerts[0].informative.toStdString();
    // The defaults choose the on-device engine, which the lost settings may not have.
    EXPECT_TRUE(downloader().progress().isEmpty());
    EXPECT_TRUE(downloader().errors().isEmpty());
    ASSERT_EQ(alerts[0].actions.size(), 1);
    alerts[0].actions[0].run();
    ASSERT_NE(windows().settingsWindow(), nullptr);
    EXPECT_TRUE(windows().settingsWindow()->isVisible());
    clock.advance(10s);
    EXPECT_EQ(alerts.size(), 1u) << "said once";
}

TEST_F(FirstLaunchTest, ABadValueIsNamedByTheCheckAndOnceAtLaunchWithTheRestKept)
{
    ASSERT_TRUE(writeFile(Config::configURL(), R"({"provider": "openai", "apiKeys": {"openai": "sk-kept"},
        "idleUnloadMinutes": -1, "hotkey": "rightControl"})"));
    const SelfCheck::Report check = SelfCheck::run(platform.services());
    EXPECT_FALSE(check.canDictate);
    EXPECT_TRUE(check.lines.contains(QStringLiteral("config: idleUnloadMinutes was -1; 0 is used instead")))
        << check.lines.join('\n').toStdString();
    EXPECT_TRUE(check.lines.contains(QStringLiteral("next: open Settings and choose these again, their defaults are in "
                                                    "use: Free memory when idle for")))
        << check.lines.join('\n').toStdString();

    launch();
    EXPECT_EQ(config().apiKey(), QStringLiteral("sk-kept"));
    EXPECT_EQ(config().hotkey, HotkeyChoice::rightCtrl);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Sayvane could not use some of its settings"));
    EXPECT_TRUE(alerts[0].informative.endsWith(QStringLiteral("\nidleUnloadMinutes was -1; 0 is used instead")))
        << alerts[0].informative.toStdString();
    EXPECT_TRUE(SelfCheck::run(platform.services()).lines.filter(QStringLiteral("idleUnloadMinutes")).isEmpty())
        << "told once: the file was saved with what is in use";
}

TEST_F(FirstLaunchTest, AChangeThatCannotBeSavedIsToldAtOnceAndByTheCheck)
{
    // config.json leads to a folder, which a save must not replace.
    const QString target = Paths::configFolder() + QStringLiteral("/target.json");
    ASSERT_TRUE(writeFile(target, "{}", 0600));
    ASSERT_TRUE(QFile::link(target, Config::configURL()));
    launch();
    EXPECT_TRUE(alerts.empty());
    ASSERT_TRUE(QFile::remove(target));
    ASSERT_TRUE(QDir().mkpath(target));

    Config c = config();
    c.playSoundCues = true;
    store().setConfig(c);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Sayvane could not save your settings"));
    EXPECT_EQ(alerts[0].informative,
              QStringLiteral("Your change was not saved: config.json is a link to ") + target
                  + QStringLiteral(", which is not a regular file"));
    ASSERT_EQ(alerts[0].actions.size(), 1);
    c.removeFillerWords = true;
    store().setConfig(c);
    EXPECT_EQ(alerts.size(), 1u) << "the same reason once";

    const SelfCheck::Report check = SelfCheck::run(platform.services());
    EXPECT_FALSE(check.canDictate);
    EXPECT_TRUE(check.lines.contains(QStringLiteral("config: changes cannot be saved: config.json is a link to ")
                                     + target + QStringLiteral(", which is not a regular file")))
        << check.lines.join('\n').toStdString();
}

TEST_F(FirstLaunchTest, TheWelcomeViewsDoneClosesItsWindowWhichIsKept)
{
    std::function<void()> done;
    app = std::make_unique<AppDelegate>([&] {
        AppEnvironment env = environment();
        env.makeWelcomeView = [&](ConfigStore&, EngineControl&, ModelDownloader&, EngineInstaller&,
                                  std::function<void()> onDone) -> QWidget* {
            done = std::move(onDone);
            return new QLabel(QStringLiteral("welcome"));
        };
        return env;
    }());
    app->launch();
    clock.advance(1s);
    QWidget* welcome = windows().welcomeWindow();
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(done);
    done();
    EXPECT_FALSE(welcome->isVisible());
    EXPECT_EQ(windows().welcomeWindow(), welcome);
}

TEST_F(FirstLaunchTest, TheAutomaticUpdateCheckFollowsTheSettingFourSecondsAfterLaunch)
{
    Config c = Config::defaults();
    c.checkForUpdates = false;
    writeConfig(c);
    launch();
    clock.advance(10s);
    EXPECT_FALSE(UserDefaults::contains(QStringLiteral("lastUpdateCheck")));
}

TEST_F(FirstLaunchTest, LaterLaunchesOpenSettingsOnlyWhileAPermissionIsMissing)
{
    UserDefaults::setValue(QStringLiteral("hasSeenWelcome"), true);
    launch();
    clock.advance(1s);
    EXPECT_EQ(windows().settingsWindow(), nullptr);
    EXPECT_EQ(windows().welcomeWindow(), nullptr);

    app.reset();
    platform.permissions->trusted = false;
    launch();
    clock.advance(1s);
    ASSERT_NE(windows().settingsWindow(), nullptr);
    EXPECT_EQ(windows().settingsWindow()->windowTitle(), QStringLiteral("Sayvane Settings"));
    EXPECT_EQ(windows().welcomeWindow(), nullptr);
}

TEST_F(FirstLaunchTest, WhatTheModelsFolderHoldsDecidesTheFirstDownload)
{
    const QString first = firstModelHere().fileName;
    struct Case {
        const char* name;
        QStringList files;  // in the models folder
        bool configuredExists;
        TranscriptionProvider provider;
        bool downloads;
    };
    const Case cases[] = {
        {"empty folder", {}, false, TranscriptionProvider::local, true},
        {"only a text file", {"notes.txt"}, false, TranscriptionProvider::local, true},
        {"an upper-case .BIN does not count", {"x.BIN"}, false, TranscriptionProvider::local, true},
        {"any .bin", {"other.bin"}, false, TranscriptionProvider::local, false},
        {"configured model elsewhere", {}, true, TranscriptionProvider::local, false},
        {"remote provider", {}, false, TranscriptionProvider::openai, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.reset();
        QDir(Config::modelsDir()).removeRecursively();
        for (const QString& f : c.files)
            touch(QDir(Config::modelsDir()).filePath(f));
        Config config = Config::defaults();
        config.provider = c.provider;
        config.modelPath = QDir(TestHome::current()->path()).filePath(QStringLiteral("elsewhere/m.bin"));
        QFile::remove(config.modelPath);
        if (c.configuredExists)
            touch(config.modelPath);
        writeConfig(config);
        launch();
        const bool started = downloader().progress().contains(first) || downloader().errors().contains(first);
        EXPECT_EQ(started, c.downloads);
    }
}

TEST_F(FirstLaunchTest, AnInstalledModelBecomesTheConfiguredOneOnlyWhenThatIsMissing)
{
    Config c = Config::defaults();
    c.modelPath = QStringLiteral("/nowhere/missing.bin");
    writeConfig(c);
    launch();
    clock.advance(2s);
    const WhisperModel& model = WhisperModel::catalog().first();
    ASSERT_NE(config().modelPath, model.path());
    app->onModelInstalled(model);
    EXPECT_EQ(config().modelPath, WhisperModel::pathFor(model.fileName));
    EXPECT_EQ(engineRelaunches(), 0);
    clock.advance(1s);
    EXPECT_EQ(engineRelaunches(), 1);

    touch(config().modelPath);
    app->onModelInstalled(WhisperModel::catalog().last());
    EXPECT_EQ(config().modelPath, WhisperModel::pathFor(model.fileName));
}

TEST_F(FirstLaunchTest, KeyboardAccessIsPolledEveryThreeSecondsWithOneAlertAtTheFifteenth)
{
    UserDefaults::setValue(QStringLiteral("hasSeenWelcome"), true);
    platform.permissions->trusted = false;
    launch();
    EXPECT_EQ(app->failedKeyboardAccessChecks(), 1);
    EXPECT_FALSE(hotkey().isListening());
    clock.advance(2999ms);
    EXPECT_EQ(app->failedKeyboardAccessChecks(), 1);
    clock.advance(1ms);
    EXPECT_EQ(app->failedKeyboardAccessChecks(), 2);
    auto accessAlerts = [this] {
        return std::count_if(alerts.begin(), alerts.end(), [](const Alert& a) {
            return a.message == QStringLiteral("Sayvane cannot hear the keyboard");
        });
    };
    clock.advance(3s * 12);
    EXPECT_EQ(app->failedKeyboardAccessChecks(), 14);
    EXPECT_EQ(accessAlerts(), 0);
    clock.advance(3s);
    EXPECT_EQ(app->failedKeyboardAccessChecks(), 15);
    ASSERT_EQ(accessAlerts(), 1);
    EXPECT_EQ(alerts.back().informative, platform.permissions->howToGrant());
    clock.advance(3s * 10);
    EXPECT_EQ(accessAlerts(), 1);
    EXPECT_EQ(app->failedKeyboardAccessChecks(), 25);

    platform.permissions->trusted = true;
    clock.advance(3s);
    EXPECT_TRUE(hotkey().isListening());
    EXPECT_EQ(app->failedKeyboardAccessChecks(), 25);
    clock.advance(30s);
    EXPECT_EQ(app->failedKeyboardAccessChecks(), 25) << "the poll ends once trusted";
}

TEST_F(FirstLaunchTest, WindowsAreMadeOnceAndReused)
{
    launch();
    windows().openAbout();
    QWidget* about = windows().aboutWindow();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Sayvane"));
    about->close();
    EXPECT_FALSE(about->isVisible());
    windows().openAbout();
    EXPECT_EQ(windows().aboutWindow(), about);
    EXPECT_TRUE(about->isVisible());
    windows().openSettings();
    QWidget* settings = windows().settingsWindow();
    windows().openSettings();
    EXPECT_EQ(windows().settingsWindow(), settings);
}

TEST_F(FirstLaunchTest, AFailedFirstDownloadIsLoggedAndSaidInANotice)
{
    qputenv("SAYVANE_MODEL_REPOSITORY_URL", "http://127.0.0.1:9/");  // nothing listens there
    launch();
    ASSERT_TRUE(waitUntil([this] { return !alerts.empty(); }, 10000));
    const QString file = firstModelHere().fileName;
    const QString error = downloader().errors().value(file);
    ASSERT_FALSE(error.isEmpty());
    EXPECT_EQ(alerts[0].message, QStringLiteral("The model download failed"));
    EXPECT_EQ(alerts[0].informative, firstModelHere().title + QStringLiteral(": ") + error);
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("models: ")),
              QStringList{QStringLiteral("models: download of ") + file + QStringLiteral(" failed — ") + error});

    // "Try Again" downloads again; its failure is said again, once.
    ASSERT_EQ(alerts[0].actions.size(), 1);
    EXPECT_EQ(alerts[0].actions[0].label, QStringLiteral("Try Again"));
    alerts[0].actions[0].run();
    EXPECT_TRUE(downloader().progress().contains(file));
    ASSERT_TRUE(waitUntil([this] { return alerts.size() == 2; }, 10000));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("models: ")).size(), 2);
}

TEST_F(FirstLaunchTest, EscapeAndCtrlWCloseSettingsAndAbout)
{
    launch();
    const std::pair<const char*, QKeySequence> keys[] = {{"Escape", QKeySequence(Qt::Key_Escape)},
                                                         {"Ctrl+W", QKeySequence(Qt::CTRL | Qt::Key_W)}};
    for (const auto& [name, sequence] : keys) {
        SCOPED_TRACE(name);
        for (const bool settings : {true, false}) {
            settings ? windows().openSettings() : windows().openAbout();
            QWidget* window = settings ? windows().settingsWindow() : windows().aboutWindow();
            ASSERT_NE(window, nullptr);
            QApplication::setActiveWindow(window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            QTest::keySequence(window, sequence);
            EXPECT_FALSE(window->isVisible()) << (settings ? "Settings" : "About");
        }
    }
}

TEST_F(FirstLaunchTest, CheckForUpdatesWhenTurnedOff)
{
    launch();
    setConfig([](Config& c) { c.checkForUpdates = false; });
    app->checkForUpdatesNow();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Update checks are turned off"));
    EXPECT_TRUE(
        alerts[0].informative.startsWith(QStringLiteral("Enable “Check for updates automatically” in Settings")));
    EXPECT_FALSE(UserDefaults::contains(QStringLiteral("lastUpdateCheck")));
}

// The verdict of a manual check is the check's own outcome: a failure is
// never "up to date".
TEST_F(FirstLaunchTest, AManualCheckSaysWhatTheCheckFound)
{
    struct Case {
        const char* name;
        QByteArray manifest;  // empty: the host does not answer at all
        QString message;
        QString informative;  // empty: any reason
    };
    const Case cases[] = {
        {"up to date", R"({"version":"0.1.0","build":1,"url":"https://example.org/get"})", "You're up to date",
         "Sayvane 0.1.0 is the latest version."},
        {"not a manifest", "<html>Service unavailable</html>", "Couldn't check for updates",
         "The answer was not a version manifest."},
        {"no answer", {}, "Couldn't check for updates", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server;
        ASSERT_TRUE(server.listen());
        if (c.manifest.isEmpty()) {
            server.route("GET", "/sayvane-version.json", [](const HttpRequest&) {
                HttpResponse dropped;
                dropped.dropConnection = true;
                return dropped;
            });
        } else {
            server.route("GET", "/sayvane-version.json", HttpResponse::json(c.manifest));
        }
        qputenv("SAYVANE_UPDATE_HOST", server.baseUrl().toUtf8());
        alerts.clear();
        launch();
        app->checkForUpdatesNow();
        ASSERT_TRUE(waitUntil([this] { return !alerts.empty(); }, 5000));
        EXPECT_EQ(alerts[0].message, c.message);
        if (!c.informative.isEmpty()) {
            EXPECT_EQ(alerts[0].informative, c.informative);
        }
        EXPECT_FALSE(alerts[0].informative.isEmpty());
        // One verdict per check, also when a later check ends.
        clock.advance(4s);
        waitUntil([] { return false; }, 200);
        EXPECT_EQ(alerts.size(), 1u);
        app.reset();
    }
    qunsetenv("SAYVANE_UPDATE_HOST");
}

TEST_F(FirstLaunchTest, AFoundUpdateShowsTheEntryAndAManualCheckOpensItsPage)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    server.route("GET", "/sayvane-version.json",
                 HttpResponse::json(R"({"version":"9.0.0","build":999,"url":"https://example.org/get","notes":""})"));
    qputenv("SAYVANE_UPDATE_HOST", server.baseUrl().toUtf8());
    launch();
    clock.advance(4s);  // the automatic check
    ASSERT_TRUE(waitUntil([this] { return updateChecker().available().has_value(); }, 5000));
    EXPECT_TRUE(tray().updateMenuItem()->isVisible());
    EXPECT_TRUE(tray().updateSeparator()->isVisible());
    EXPECT_EQ(tray().updateMenuItem()->text(), QStringLiteral("Update to 9.0.0 →"));

    tray().updateMenuItem()->trigger();
    EXPECT_EQ(openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/get"))});
    app->checkForUpdatesNow();
    EXPECT_EQ(openedUrls.size(), 2);
    clock.advance(3s);
    EXPECT_TRUE(alerts.empty());
    qunsetenv("SAYVANE_UPDATE_HOST");
}

}  // namespace
}  // namespace sayvane::test
