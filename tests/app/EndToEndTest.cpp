// The built `sayvane` program as a user runs it: its own HOME, the shared
// Xvfb display with a window manager and a tray host, the PulseAudio virtual
// microphone, the whisper-server stand-in as its engine, a text field of
// another process holding the focus, and real key events through XTest.
#include "support/Processes.h"
#include "support/evdev/PipeKeyboard.h"
#include "support/wayland/SessionClipboard.h"
#include "support/wayland/SessionKeyboard.h"
#include "support/wayland/WaylandSession.h"
#include "support/wayland/WaylandTextField.h"
#include "support/TestHome.h"
#include "support/x11/X11TestKit.h"

#include "config/Config.h"
#include "core/Paths.h"
#include "core/UserDefaults.h"
#include "system/x11/X11Clipboard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

namespace sayvane::test {
namespace {

constexpr int kRightAlt = FakeKeyboard::kRightAlt;
constexpr int kEscape = FakeKeyboard::kEscape;
const QString kTranscript = QStringLiteral("Hello from the stand-in.");

QList<QJsonObject> readJsonLines(const QString& path)
{
    QList<QJsonObject> list;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return list;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            list << QJsonDocument::fromJson(line).object();
    }
    return list;
}

QString clipboardText(Clipboard& clipboard)
{
    auto taken = std::make_shared<std::optional<QString>>();
    clipboard.snapshot(Clipboard::Selection::clipboard, [taken](ClipboardSnapshot now) { *taken = now.text(); });
    waitUntil([&] { return taken->has_value(); }, 3000);
    return taken->value_or(QString());
}

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

class EndToEndTest : public ::testing::Test {
protected:
    QTemporaryDir work;
    QString controlPath, recordPath, eventsPath, speechPath;
    QProcess sayvane;
    Config config;

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("SAYVANE_TEST_SESSION"))
            GTEST_SKIP() << "needs scripts/test-session.sh";
        controlPath = work.filePath(QStringLiteral("control.json"));
        recordPath = work.filePath(QStringLiteral("record.jsonl"));
        eventsPath = work.filePath(QStringLiteral("events.jsonl"));
        speechPath = work.filePath(QStringLiteral("speech.wav"));
        answerTranscriptions();

        // A model file of our own, so no first download starts.
        QDir().mkpath(Config::modelsDir());
        const QString model = QDir(Config::modelsDir()).filePath(QStringLiteral("ggml-standin.bin"));
        QFile modelFile(model);
        ASSERT_TRUE(modelFile.open(QIODevice::WriteOnly));
        modelFile.write("not a real model");
        modelFile.close();

        config = Config::defaults();
        config.modelPath = model;
        config.whisperServerPath = QStringLiteral(SAYVANE_WHISPER_STANDIN);
        config.serverPort = freePort();
        // The cues would play into the sink that feeds the virtual
        // microphone and end up in the recordings.
        config.playSoundCues = false;
        config.checkForUpdates = false;
        // The Welcome window would take the focus from the text field.
        UserDefaults::setValue(QStringLiteral("hasSeenWelcome"), true);
    }

    void TearDown() override
    {
        if (sayvane.state() != QProcess::NotRunning) {
            sayvane.terminate();
            if (!sayvane.waitForFinished(3000)) {
                sayvane.kill();
                sayvane.waitForFinished(1000);
            }
        }
        for (qint64 pid : serverPids()) {
            if (processAlive(pid))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }

    // The stand-in answers every transcription with kTranscript, or fails
    // every one.
    void answerTranscriptions()
    {
        setControl(QJsonObject{{"inference", QJsonObject{{"status", 200},
                                                         {"body", QStringLiteral("{\"text\": \" %1\\n\"}").arg(kTranscript)},
                                                         {"contentType", "application/json"}}}});
    }
    void failTranscriptions()
    {
        setControl(QJsonObject{{"inference", QJsonObject{{"status", 500}, {"body", "Invalid request"}}}});
    }

    void setControl(const QJsonObject& control)
    {
        QFile file(controlPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(control).toJson());
    }

    void launch(const QProcessEnvironment& extra = {})
    {
        // Each run starts with a fresh log, so its lines are this run's.
        QFile::remove(QDir(Paths::logDir()).filePath(QStringLiteral("sayvane.log")));
        QDir().mkpath(QFileInfo(Config::configURL()).absolutePath());
        config.save();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SAYVANE_STANDIN_CONTROL"), controlPath);
        env.insert(QStringLiteral("SAYVANE_STANDIN_RECORD"), recordPath);
        env.insert(QStringLiteral("SAYVANE_TEST_EVENTS"), eventsPath);
        env.insert(QStringLiteral("SAYVANE_MODEL_REPOSITORY_URL"), QStringLiteral("http://127.0.0.1:9/"));
        env.remove(QStringLiteral("SAYVANE_UPDATE_HOST"));
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        sayvane.setProcessEnvironment(env);
        sayvane.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sayvane.start(QStringLiteral(SAYVANE_BINARY), {});
        ASSERT_TRUE(sayvane.waitForStarted(5000));
        ASSERT_TRUE(waitForLog(QStringLiteral("app: launched Sayvane"), 10000));
        if (config.provider == TranscriptionProvider::local)
            ASSERT_TRUE(waitForLog(QStringLiteral("engine: Ready"), 10000)) << logText().toStdString();
        else
            waitMs(500);
    }

    static QString logText()
    {
        QFile file(QDir(Paths::logDir()).filePath(QStringLiteral("sayvane.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static bool waitForLog(const QString& needle, int timeoutMs = 5000)
    {
        return waitUntil([&] { return logText().contains(needle); }, timeoutMs);
    }
    static void waitMs(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        waitUntil([&] { return timer.elapsed() >= ms; }, ms + 1000);
    }

    int inferenceRequests() const
    {
        int count = 0;
        for (const QJsonObject& event : readJsonLines(recordPath)) {
            if (event.value("event") == "request" && event.value("path").toString().endsWith("/inference"))
                ++count;
        }
        return count;
    }
    QList<qint64> serverPids() const
    {
        QList<qint64> pids;
        for (const QJsonObject& event : readJsonLines(recordPath)) {
            if (event.value("event") == "start")
                pids << event.value("pid").toInteger();
        }
        return pids;
    }
    QList<QJsonObject> events(const QString& kind) const
    {
        QList<QJsonObject> list;
        for (const QJsonObject& event : readJsonLines(eventsPath)) {
            if (event.value("event") == kind)
                list << event;
        }
        return list;
    }

    // Speech into the virtual microphone, in real time.
    void speak(const QString& words = QStringLiteral("this is a dictation test of sayvane"))
    {
        if (!QFile::exists(speechPath)) {
            ASSERT_EQ(runProgram(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), speechPath, words}), 0);
        }
        QProcess play;
        play.start(QStringLiteral("paplay"),
                   {QStringLiteral("--latency-msec=20"),
                    QStringLiteral("--device=") + qEnvironmentVariable("SAYVANE_TEST_VSINK", QStringLiteral("vsink")),
                    speechPath});
        ASSERT_TRUE(play.waitForStarted(3000));
        ASSERT_TRUE(waitUntil([&] { return play.state() == QProcess::NotRunning; }, 15000));
    }

    // The program run to its end with `arguments`: its exit code and what
    // it printed.
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };
    static Run run(const QStringList& arguments, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(SAYVANE_BINARY), arguments);
        // The event loop turns meanwhile: the text field and the clipboard
        // of this test answer while it runs.
        if (!process.waitForStarted(5000) || !waitUntil([&] { return process.state() == QProcess::NotRunning; }, 15000)) {
            process.kill();
            process.waitForFinished(1000);
            return {};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardOutput()),
                QString::fromLocal8Bit(process.readAllStandardError())};
    }

    bool windowNamed(const QString& title)
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
        search.waitForFinished(3000);
        return !search.readAllStandardOutput().trimmed().isEmpty();
    }

    // The program's visible windows, with their place on the screen.
    static QList<QRect> sayvaneWindows()
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("sayvane")});
        search.waitForFinished(3000);
        QList<QRect> windows;
        for (const QByteArray& id : search.readAllStandardOutput().split('\n')) {
            if (id.trimmed().isEmpty())
                continue;
            QProcess info;
            info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::fromLatin1(id.trimmed())});
            info.waitForFinished(3000);
            QMap<QString, int> values;
            for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n'))) {
                const QString key = line.section(QLatin1Char(':'), 0, 0).trimmed();
                values.insert(key, line.section(QLatin1Char(':'), 1).trimmed().toInt());
            }
            windows << QRect(values.value(QStringLiteral("Absolute upper-left X")),
                             values.value(QStringLiteral("Absolute upper-left Y")), values.value(QStringLiteral("Width")),
                             values.value(QStringLiteral("Height")));
        }
        return windows;
    }
    // The tray item: the program's one small window (in the tray host).
    static QRect trayIcon()
    {
        for (const QRect& window : sayvaneWindows())
            if (window.width() <= 32 && window.height() <= 32)
                return window;
        return {};
    }
    // A notice shown in a window of its own.
    static bool noticeWindowShown()
    {
        const auto windows = sayvaneWindows();
        return std::any_of(windows.begin(), windows.end(), [](const QRect& w) { return w.width() == 360; });
    }

    // Holds the key while speaking, then lets go.
    void dictate(FakeKeyboard& keyboard)
    {
        keyboard.press(kRightAlt);
        waitMs(150);
        speak();
        keyboard.release(kRightAlt);
    }
    // Starts the program with a server that fails every transcription and
    // dictates into `field` once.
    void dictateIntoAFailingServer(TextField& field, FakeKeyboard& keyboard)
    {
        failTranscriptions();
        launch();
        ASSERT_TRUE(field.open());
        dictate(keyboard);
    }
};

TEST_F(EndToEndTest, HoldToDictateInsertsTheTranscriptAndRestoresTheClipboard)
{
    launch();
    TextField field;
    ASSERT_TRUE(field.open());
    x11::X11Clipboard clipboard;
    clipboard.setText(QStringLiteral("earlier clipboard"));
    FakeKeyboard keyboard;
    ASSERT_TRUE(keyboard.isOpen());

    keyboard.press(kRightAlt);
    waitMs(150);
    speak();
    keyboard.release(kRightAlt);

    ASSERT_TRUE(field.waitForText(kTranscript, 10000)) << field.text().toStdString();
    EXPECT_EQ(inferenceRequests(), 1);
    waitMs(1300);
    EXPECT_EQ(clipboardText(clipboard), QStringLiteral("earlier clipboard"));
    EXPECT_TRUE(waitForLog(QStringLiteral(" chars in "), 3000));
    EXPECT_TRUE(logText().contains(QRegularExpression(
        QStringLiteral("dictation: \\d+\\.\\ds audio → %1 chars in \\d+\\.\\ds").arg(kTranscript.size()))));
    EXPECT_TRUE(events(QStringLiteral("alert")).isEmpty());
    EXPECT_TRUE(QDir(Paths::recordingsDir()).entryList(QDir::Files).isEmpty()) << "delivered: nothing kept";
}

TEST_F(EndToEndTest, AQuitWhileTranscribingLeavesTheRecordingForTheNextLaunch)
{
    setControl(QJsonObject{{"inference", QJsonObject{{"delayMs", 30000}}}});
    launch();
    FakeKeyboard keyboard;
    dictate(keyboard);
    ASSERT_TRUE(waitUntil([&] { return inferenceRequests() == 1; }, 10000));

    const QString folder = Paths::recordingsDir();
    const QStringList kept = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QDir(folder).filePath(kept[0])).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    sayvane.terminate();
    ASSERT_TRUE(sayvane.waitForFinished(3000));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), kept);

    launch();
    EXPECT_TRUE(waitForLog(QStringLiteral("dictation: 1 kept recording(s) from an earlier run, offered in the menu")))
        << logText().toStdString();
}

TEST_F(EndToEndTest, AClipboardOwnerThatNeverAnswersHoldsUpNeitherTheDictationNorTheTrayMenu)
{
    launch();
    TextField field;
    ASSERT_TRUE(field.open());
    SelectionOwner silent;
    ASSERT_TRUE(silent.own({{"UTF8_STRING", "never sent"}, {"text/html", "<i>never</i>"}, {"image/png", "x"}}, false,
                           true));
    ASSERT_TRUE(waitUntil([] { return trayIcon().isValid(); }, 5000));
    const QRect icon = trayIcon();
    FakeKeyboard keyboard;
    dictate(keyboard);

    // The transcript is ready: the earlier clipboard is being asked for now.
    ASSERT_TRUE(waitForLog(QStringLiteral(" chars in "), 10000));
    const int before = int(sayvaneWindows().size());
    keyboard.click(icon.center().x(), icon.center().y());
    QElapsedTimer opening;
    opening.start();
    EXPECT_TRUE(waitUntil([&] { return sayvaneWindows().size() > before; }, 3000)) << "the tray menu did not open";
    EXPECT_LT(opening.elapsed(), 1500);
    keyboard.tap(kEscape);  // closes the menu, which holds the keyboard
    EXPECT_TRUE(waitUntil([&] { return int(sayvaneWindows().size()) == before; }, 3000));
    ASSERT_TRUE(field.waitForText(kTranscript, 5000)) << field.text().toStdString();
    EXPECT_TRUE(waitForLog(QStringLiteral("insert: the CLIPBOARD owner did not answer in time — skipped"), 3000));
}

TEST_F(EndToEndTest, WithANotificationServiceAFailureIsADesktopNotification)
{
    HelperProcess server;
    ASSERT_TRUE(server.start(helperPath(QStringLiteral("sayvane-notification-server"))));
    ASSERT_FALSE(server.waitForLine(QStringLiteral("READY")).isEmpty());
    TextField field;
    FakeKeyboard keyboard;
    ASSERT_NO_FATAL_FAILURE(dictateIntoAFailingServer(field, keyboard));
    const QString line = server.waitForLine(QStringLiteral("NOTIFY "), 10000);
    ASSERT_FALSE(line.isEmpty());
    const QJsonObject note = QJsonDocument::fromJson(line.mid(7).toUtf8()).object();
    EXPECT_EQ(note.value("summary").toString(), QStringLiteral("Transcription failed"));
    EXPECT_EQ(note.value("app").toString(), QStringLiteral("Sayvane"));
    waitMs(300);
    EXPECT_FALSE(noticeWindowShown());
    EXPECT_EQ(keyboard.focusedWindowWithin(field.window()), field.window());

    // Its Retry button sends the kept recording again, and the text lands.
    const QJsonArray actions = note.value("actions").toArray();  // key, label, key, label, ...
    QString retryKey;
    for (qsizetype i = 0; i + 1 < actions.size(); i += 2) {
        if (actions[i + 1].toString() == QStringLiteral("Retry"))
            retryKey = actions[i].toString();
    }
    ASSERT_FALSE(retryKey.isEmpty()) << line.toStdString();
    answerTranscriptions();
    server.process().write(QStringLiteral("INVOKE %1 %2\n").arg(note.value("id").toInt()).arg(retryKey).toUtf8());
    EXPECT_TRUE(field.waitForText(kTranscript, 10000)) << field.text().toStdString();
}

TEST_F(EndToEndTest, AltGrQTypesAnAtSignWithAGermanLayoutAndStartsNoDictation)
{
    ASSERT_EQ(runProgram(QStringLiteral("setxkbmap"), {QStringLiteral("de")}), 0);
    struct Restore {
        ~Restore() { runProgram(QStringLiteral("setxkbmap"), {QStringLiteral("us")}); }
    } restore;
    launch();
    TextField field;
    ASSERT_TRUE(field.open());
    FakeKeyboard keyboard;

    // AltGr held, Q typed within the first second, speech while it is held.
    keyboard.press(kRightAlt);
    waitMs(300);
    keyboard.tap(24);  // Q
    speak();
    keyboard.release(kRightAlt);
    EXPECT_TRUE(field.waitForText(QStringLiteral("@")));
    waitMs(800);
    EXPECT_EQ(inferenceRequests(), 0);
    EXPECT_TRUE(events(QStringLiteral("alert")).isEmpty());
    EXPECT_EQ(field.text(), QStringLiteral("@"));

    // A plain hold still dictates.
    dictate(keyboard);
    EXPECT_TRUE(field.waitForText(QStringLiteral("@") + kTranscript, 10000)) << field.text().toStdString();
}

TEST_F(EndToEndTest, ToggleModeTapsStartAndStop)
{
    config.activationMode = ActivationMode::toggle;
    launch();
    TextField field;
    ASSERT_TRUE(field.open());
    FakeKeyboard keyboard;
    keyboard.tap(kRightAlt);
    waitMs(150);
    speak();
    keyboard.tap(kRightAlt);
    ASSERT_TRUE(field.waitForText(kTranscript, 10000)) << field.text().toStdString();
}

TEST_F(EndToEndTest, TheCommandLineTriggerHoldsTogglesAndCancelsTheRunningSayvane)
{
    launch();
    TextField field;
    ASSERT_TRUE(field.open());

    EXPECT_EQ(run({QStringLiteral("--press")}).exitCode, 0);
    waitMs(150);
    speak();
    EXPECT_EQ(run({QStringLiteral("--release")}).exitCode, 0);
    ASSERT_TRUE(field.waitForText(kTranscript, 10000)) << field.text().toStdString();

    // A toggle dictates as in toggle mode, although the mode is hold.
    EXPECT_EQ(run({QStringLiteral("--toggle")}).exitCode, 0);
    waitMs(150);
    speak();
    EXPECT_EQ(run({QStringLiteral("--toggle")}).exitCode, 0);
    ASSERT_TRUE(field.waitForText(kTranscript + kTranscript, 10000)) << field.text().toStdString();

    EXPECT_EQ(run({QStringLiteral("--toggle")}).exitCode, 0);
    waitMs(150);
    speak();
    EXPECT_EQ(run({QStringLiteral("--cancel")}).exitCode, 0);
    waitMs(800);
    EXPECT_EQ(inferenceRequests(), 2);
    EXPECT_TRUE(events(QStringLiteral("alert")).isEmpty());
}

TEST_F(EndToEndTest, ASecondSayvaneOpensTheSettingsOfTheFirstAndEnds)
{
    launch();
    ASSERT_FALSE(windowNamed(QStringLiteral("Sayvane Settings")));
    const Run second = run({});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return windowNamed(QStringLiteral("Sayvane Settings")); }, 5000));
    EXPECT_EQ(sayvane.state(), QProcess::Running);
    EXPECT_EQ(serverPids().size(), 1) << "one engine only";
}

TEST_F(EndToEndTest, WithoutARunningSayvaneTheTriggerSaysSoAndUnknownOptionsShowTheUsage)
{
    const Run press = run({QStringLiteral("--press")});
    EXPECT_EQ(press.exitCode, 1);
    EXPECT_TRUE(press.err.contains(QStringLiteral("Sayvane is not running"))) << press.err.toStdString();

    const Run bogus = run({QStringLiteral("--bogus")});
    EXPECT_EQ(bogus.exitCode, 2);
    EXPECT_TRUE(bogus.err.contains(QStringLiteral("bogus")));
    EXPECT_TRUE(bogus.err.contains(QStringLiteral("--toggle"))) << "the usage follows";

    const Run help = run({QStringLiteral("-h")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--release")));
    EXPECT_TRUE(serverPids().isEmpty()) << "none of them started Sayvane";
}

TEST_F(EndToEndTest, TapsSilenceAndEscapeSendNothing)
{
    launch();
    TextField field;
    ASSERT_TRUE(field.open());
    FakeKeyboard keyboard;

    // A tap shorter than minHoldSeconds.
    keyboard.tap(kRightAlt);
    waitMs(800);
    EXPECT_EQ(inferenceRequests(), 0);
    EXPECT_TRUE(events(QStringLiteral("alert")).isEmpty());

    // Digital silence from the virtual microphone, held long enough that even
    // a slow first buffer leaves more than the 0.3 s minimum of samples.
    keyboard.press(kRightAlt);
    waitMs(1500);
    keyboard.release(kRightAlt);
    EXPECT_TRUE(waitUntil([&] { return !events(QStringLiteral("alert")).isEmpty(); }, 5000));
    EXPECT_EQ(inferenceRequests(), 0);
    const auto alerts = events(QStringLiteral("alert"));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].value("message").toString(), QStringLiteral("Sayvane can't hear anything"));

    // Escape during a recording.
    keyboard.press(kRightAlt);
    waitMs(150);
    speak();
    keyboard.tap(kEscape);
    keyboard.release(kRightAlt);
    waitMs(800);
    EXPECT_EQ(inferenceRequests(), 0);
    EXPECT_TRUE(field.text().isEmpty()) << field.text().toStdString();
}

TEST_F(EndToEndTest, ARemoteProviderWithoutAKeyBeepsAndOpensSettings)
{
    config.provider = TranscriptionProvider::openai;
    launch();
    EXPECT_FALSE(windowNamed(QStringLiteral("Sayvane Settings")));
    FakeKeyboard keyboard;
    keyboard.press(kRightAlt);
    waitMs(300);
    keyboard.release(kRightAlt);
    EXPECT_TRUE(waitUntil([&] { return !events(QStringLiteral("beep")).isEmpty(); }, 3000));
    EXPECT_TRUE(waitUntil([&] { return windowNamed(QStringLiteral("Sayvane Settings")); }, 5000));
    EXPECT_EQ(inferenceRequests(), 0);
}

TEST_F(EndToEndTest, AFailingServerShowsTranscriptionFailedAndTheNextDictationStillGoesIntoTheField)
{
    // No notification service runs: the notice gets a window of its own,
    // which leaves the keyboard focus in the field.
    TextField field;
    FakeKeyboard keyboard;
    ASSERT_NO_FATAL_FAILURE(dictateIntoAFailingServer(field, keyboard));
    ASSERT_TRUE(waitUntil([&] { return !events(QStringLiteral("alert")).isEmpty(); }, 10000));
    EXPECT_EQ(events(QStringLiteral("alert"))[0].value("message").toString(), QStringLiteral("Transcription failed"));
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_TRUE(waitForLog(QStringLiteral("dictation: failed after "), 3000));
    ASSERT_TRUE(waitUntil([] { return noticeWindowShown(); }, 5000));
    waitMs(300);
    EXPECT_EQ(keyboard.focusedWindowWithin(field.window()), field.window());

    answerTranscriptions();
    dictate(keyboard);
    EXPECT_TRUE(field.waitForText(kTranscript, 10000)) << field.text().toStdString();
    EXPECT_TRUE(noticeWindowShown());
}

TEST_F(EndToEndTest, SigtermAndSigintEndSayvaneAndItsServerWithinASecond)
{
    for (int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGINT");
        launch();
        const QList<qint64> pids = serverPids();
        ASSERT_FALSE(pids.isEmpty());
        const qint64 server = pids.last();
        ASSERT_TRUE(processAlive(server));
        QElapsedTimer timer;
        timer.start();
        ::kill(static_cast<pid_t>(sayvane.processId()), signalNumber);
        ASSERT_TRUE(sayvane.waitForFinished(3000));
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_EQ(sayvane.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(sayvane.exitCode(), 0);
        EXPECT_TRUE(waitUntil([&] { return !processAlive(server); },
                              1000 - std::min<qint64>(timer.elapsed(), 900)));
        EXPECT_LT(timer.elapsed(), 1000);
    }
}

TEST_F(EndToEndTest, WakeFromSleepCancelsTheRecording)
{
    // A private system bus with the logind stand-in on it.
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--config-file=") + helperPath(QStringLiteral("system-bus.conf")),
               QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForStarted(3000));
    ASSERT_TRUE(waitUntil([&] { return bus.canReadLine(); }, 5000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());

    QProcessEnvironment extra;
    extra.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
    HelperProcess logind;
    logind.process().setProcessEnvironment([&] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        return env;
    }());
    ASSERT_TRUE(logind.start(helperPath(QStringLiteral("sayvane-logind-standin"))));
    ASSERT_FALSE(logind.waitForLine(QStringLiteral("ready")).isEmpty());

    launch(extra);
    TextField field;
    ASSERT_TRUE(field.open());
    FakeKeyboard keyboard;
    keyboard.press(kRightAlt);
    waitMs(150);
    speak();
    ::kill(static_cast<pid_t>(logind.process().processId()), SIGUSR1);
    EXPECT_TRUE(waitForLog(QStringLiteral("app: system woke from sleep"), 3000));
    keyboard.release(kRightAlt);
    waitMs(800);
    EXPECT_EQ(inferenceRequests(), 0);
    EXPECT_TRUE(field.text().isEmpty());

    logind.stop();
    bus.terminate();
    bus.waitForFinished(2000);
}

TEST_F(EndToEndTest, EachPlatformServiceCanBeTurnedOffAndSaysSo)
{
    // A remote provider with a key: no engine to wait for.
    config.provider = TranscriptionProvider::openai;
    config.apiKeys.insert(QStringLiteral("openai"), QStringLiteral("sk-test"));
    struct Case {
        const char* service;
        const char* area;
    };
    const Case cases[] = {{"keys", "hotkey"}, {"paste", "insert"},      {"clipboard", "insert"},
                          {"pill", "app"},    {"permissions", "permissions"}, {"sleep", "app"},
                          {"audio", "audio"}, {"notices", "app"}};
    const QString reason = QStringLiteral(" — turned off by SAYVANE_BACKENDS");
    for (const Case& c : cases) {
        const QString service = QString::fromLatin1(c.service);
        SCOPED_TRACE(c.service);
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("SAYVANE_BACKENDS"), service + QStringLiteral("=none"));
        launch(extra);
        const QString logged = QString::fromLatin1(c.area) + QStringLiteral(": no ") + service + reason;
        EXPECT_TRUE(waitForLog(logged, 3000)) << logText().toStdString();
        EXPECT_TRUE(logText().contains(service + QStringLiteral(" none"))) << "the choice line names it";
        EXPECT_EQ(sayvane.state(), QProcess::Running);
        sayvane.terminate();
        EXPECT_TRUE(sayvane.waitForFinished(3000));
        EXPECT_EQ(sayvane.exitCode(), 0);

        QProcess check;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SAYVANE_BACKENDS"), service + QStringLiteral("=none"));
        check.setProcessEnvironment(env);
        check.start(QStringLiteral(SAYVANE_BINARY), {QStringLiteral("--check")});
        ASSERT_TRUE(check.waitForFinished(10000));
        EXPECT_TRUE(QString::fromUtf8(check.readAllStandardOutput()).contains(service + QStringLiteral(": none") + reason));
    }
}

TEST_F(EndToEndTest, TextsComeInTheSystemsLanguageWhereATranslationIsInstalled)
{
#ifndef SAYVANE_LRELEASE
    GTEST_SKIP() << "needs Qt's lrelease";
#else
    // A one-entry translation to Esperanto, installed where the program
    // looks for its data.
    const QString ts = work.filePath(QStringLiteral("sayvane_eo.ts"));
    QFile source(ts);
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS><TS version="2.1" language="eo"><context><name>PlatformLoader</name>
<message><source>turned off by SAYVANE_BACKENDS</source><translation>malŝaltita de SAYVANE_BACKENDS</translation></message>
</context></TS>)");
    source.close();
    const QString folder = QFileInfo(QStringLiteral(SAYVANE_BINARY)).absolutePath() + QStringLiteral("/../share/sayvane/translations");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString qm = folder + QStringLiteral("/sayvane_eo.qm");
    ASSERT_EQ(runProgram(QStringLiteral(SAYVANE_LRELEASE), {ts, QStringLiteral("-qm"), qm}), 0);

    QProcess check;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SAYVANE_BACKENDS"), QStringLiteral("sleep=none"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("eo"));
    check.setProcessEnvironment(env);
    check.start(QStringLiteral(SAYVANE_BINARY), {QStringLiteral("--check")});
    ASSERT_TRUE(check.waitForFinished(10000));
    QFile::remove(qm);
    EXPECT_TRUE(QString::fromUtf8(check.readAllStandardOutput())
                    .contains(QStringLiteral("sleep: none — malŝaltita de SAYVANE_BACKENDS")));
#endif
}

TEST_F(EndToEndTest, CheckReportsWhatDictationNeeds)
{
    QDir().mkpath(QFileInfo(Config::configURL()).absolutePath());
    config.save();
    QProcess check;
    check.start(QStringLiteral(SAYVANE_BINARY), {QStringLiteral("--check")});
    ASSERT_TRUE(check.waitForFinished(10000));
    const QString out = QString::fromUtf8(check.readAllStandardOutput());
    EXPECT_EQ(check.exitCode(), 0) << out.toStdString();
    for (const char* start : {"config: ", "log: ", "whisper-server: " SAYVANE_WHISPER_STANDIN, "model: ",
                              "audio input: Virtual_Microphone", "global keys: available", "keys: x11",
                              "paste: x11", "tray: present"})
        EXPECT_TRUE(out.contains(QLatin1Char('\n') + QString::fromUtf8(start)) || out.startsWith(QString::fromUtf8(start)))
            << start << "\n" << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("(present)")));

    QFile::remove(config.modelPath);
    check.start(QStringLiteral(SAYVANE_BINARY), {QStringLiteral("--check")});
    ASSERT_TRUE(check.waitForFinished(10000));
    EXPECT_EQ(check.exitCode(), 1);
    const QString missing = QString::fromUtf8(check.readAllStandardOutput());
    EXPECT_TRUE(missing.contains(QStringLiteral("(missing)")));
    EXPECT_TRUE(missing.contains(QStringLiteral("\nnext: get a speech model: "))) << missing.toStdString();

    // Without whisper-server the next step names this build's installer.
    Config noServer = config;
    noServer.whisperServerPath = QStringLiteral("/nonexistent/whisper-server");
    noServer.save();
    check.start(QStringLiteral(SAYVANE_BINARY), {QStringLiteral("--check")});
    ASSERT_TRUE(check.waitForFinished(10000));
    const QString installer = QDir::cleanPath(QFileInfo(QStringLiteral(SAYVANE_BINARY)).absolutePath()
                                              + QStringLiteral("/../share/sayvane/install-whisper-server.sh"));
    const QString noServerOut = QString::fromUtf8(check.readAllStandardOutput());
    EXPECT_TRUE(noServerOut.contains(QStringLiteral("\nnext: install whisper-server for this user with ") + installer))
        << noServerOut.toStdString();
    config.save();

    // Under Wayland: the keyboards of an input folder, or the trigger only;
    // and GNOME without its tray extension.
    QTemporaryDir input;
    QProcessEnvironment wayland = QProcessEnvironment::systemEnvironment();
    wayland.remove(QStringLiteral("DISPLAY"));
    for (const auto& [name, value] :
         {std::pair{"XDG_SESSION_TYPE", QStringLiteral("wayland")}, {"WAYLAND_DISPLAY", QStringLiteral("wayland-none")},
          {"QT_QPA_PLATFORM", QStringLiteral("offscreen")}, {"XDG_CURRENT_DESKTOP", QStringLiteral("GNOME")},
          {"SAYVANE_INPUT_DIR", input.path()}})
        wayland.insert(QString::fromLatin1(name), value);
    QFile model(config.modelPath);
    ASSERT_TRUE(model.open(QIODevice::WriteOnly));
    model.close();
    const Run noAccess = run({QStringLiteral("--check")}, wayland);
    EXPECT_EQ(noAccess.exitCode, 0) << "a shortcut bound to the trigger dictates";
    for (const QString& line :
         {QStringLiteral("session: wayland"), QStringLiteral("keys: trigger (no keyboard found in ") + input.path(),
          QStringLiteral("global keys: unavailable — Under Wayland, Sayvane hears its key"),
          QStringLiteral("permissions: evdev"),
          QStringLiteral("tray: absent — GNOME shows tray icons only with the AppIndicator extension"),
          QStringLiteral("dictation: ready through the trigger only")})
        EXPECT_TRUE(noAccess.out.contains(QLatin1Char('\n') + line)) << line.toStdString() << "\n" << noAccess.out.toStdString();

    PipeKeyboard keyboard(input.path(), QStringLiteral("event0"));
    const Run access = run({QStringLiteral("--check")}, wayland);
    EXPECT_TRUE(access.out.contains(QStringLiteral("\nkeys: evdev (1 keyboard in ") + input.path()));
    EXPECT_TRUE(access.out.contains(QStringLiteral("\nglobal keys: available")));

    // A settings file that cannot be read is named, and the check fails,
    // without hanging on a FIFO.
    QFile::remove(Config::configURL());
    ASSERT_EQ(::mkfifo(QFile::encodeName(Config::configURL()).constData(), 0600), 0);
    check.start(QStringLiteral(SAYVANE_BINARY), {QStringLiteral("--check")});
    ASSERT_TRUE(check.waitForFinished(10000));
    EXPECT_EQ(check.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(check.readAllStandardOutput())
                    .contains(QStringLiteral("\nconfig: Your settings file could not be read; it was kept as ~/.config/"
                                             "Sayvane/config.json.unreadable-")));

    QProcess version;
    version.start(QStringLiteral(SAYVANE_BINARY), {QStringLiteral("--version")});
    ASSERT_TRUE(version.waitForFinished(5000));
    EXPECT_EQ(QString::fromUtf8(version.readAllStandardOutput()).trimmed(), QStringLiteral("Sayvane 0.1.0 (build 1)"));
}

// Under sway, headless (the compositor runs as an unprivileged user of its
// own), with no keyboard Sayvane may read: a compositor key binding's
// `sayvane --press` and `--release` dictate, and the transcript is left on
// the clipboard, as no X11 window has the focus.
TEST_F(EndToEndTest, UnderSwayTheTriggerDictatesAndTheTranscriptReachesTheClipboard)
{
    WaylandSession session;
    if (!session.start(Compositor::sway))
        GTEST_SKIP() << session.skipReason().toStdString();
    SessionKeyboard seatKeyboard(session);  // the seat has no keyboard without one
    ASSERT_TRUE(seatKeyboard.open()) << seatKeyboard.error().toStdString();
    QTemporaryDir noKeyboards;
    // Sayvane picks its own Qt platform (XWayland) in this session.
    QProcessEnvironment env = session.environment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("SAYVANE_INPUT_DIR"), noKeyboards.path());
    launch(env);
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("app: session wayland (XWayland) — keys trigger"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("hotkey: key source trigger (no keyboard found in ")));
    EXPECT_TRUE(log.contains(QStringLiteral(", clipboard x11,")));

    const Run check = run({QStringLiteral("--check")}, env);
    for (const QString& line : {QStringLiteral("session: wayland (XWayland)"), QStringLiteral("keys: trigger ("),
                                QStringLiteral("tray: absent — This desktop shows no tray icons")})
        EXPECT_TRUE(check.out.contains(QLatin1Char('\n') + line)) << line.toStdString() << "\n" << check.out.toStdString();

    // sway has no tray here: Sayvane says so, and its Settings window opens
    // (and takes the focus).
    ASSERT_TRUE(waitUntil([&] { return !events(QStringLiteral("alert")).isEmpty(); }, 8000));
    EXPECT_EQ(events(QStringLiteral("alert"))[0].value("message").toString(),
              QStringLiteral("Sayvane has no tray icon on this desktop"));
    // A native window takes the focus from it.
    WaylandTextField native;
    ASSERT_TRUE(native.open(session, WaylandSession::Platform::wayland, QStringLiteral("probe")));

    EXPECT_EQ(run({QStringLiteral("--press")}, env).exitCode, 0);
    waitMs(150);
    speak();
    EXPECT_EQ(run({QStringLiteral("--release")}, env).exitCode, 0);
    ASSERT_TRUE(waitForLog(QStringLiteral(" chars in "), 10000)) << logText().toStdString();
    EXPECT_TRUE(waitForLog(QStringLiteral("insert: no focused text element — left transcript on clipboard")));
    EXPECT_EQ(inferenceRequests(), 1);

    // Sayvane's windows run on XWayland, so the transcript is on the X11
    // clipboard: an XWayland window pastes it. sway does not hand an X11
    // clipboard set while no XWayland window had the focus to native
    // windows (what wl-paste sees is printed, not required).
    SessionClipboard clipboard(session);
    ASSERT_TRUE(clipboard.open()) << clipboard.error().toStdString();
    const QString whileNativeFocused = clipboard.text();
    WaylandTextField onXWayland;
    ASSERT_TRUE(onXWayland.open(session, WaylandSession::Platform::xcb, QStringLiteral("probe-x11")));
    onXWayland.process().write("paste\n");
    EXPECT_TRUE(onXWayland.waitForText(kTranscript, 5000)) << onXWayland.text().toStdString();
    std::printf("wl-paste while a native window has the focus: \"%s\"; while an XWayland one has it: \"%s\"\n",
                qPrintable(whileNativeFocused), qPrintable(clipboard.text()));
}

}  // namespace
}  // namespace sayvane::test
