// The built `sayvane` program as a user runs it: its own HOME, the shared
// Xvfb display with a window manager and a tray host, the PulseAudio virtual
// microphone, the whisper-server stand-in as its engine, a text field of
// another process holding the focus, and real key events through XTest.
#include "EndToEndFixture.h"
#include "support/TestFiles.h"

#include <QDBusConnection>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace sayvane::test {
namespace {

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
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_TRUE(QDir(Paths::recordingsDir()).entryList(QDir::Files).isEmpty()) << "delivered: nothing kept";
}

// The same words into two windows: the one its profile names gets them
// without the replacements, and the engine is asked in its language and
// words; the other (no profile) gets the general ones.
TEST_F(EndToEndTest, EachWindowClassGetsTheTextOfItsProfile)
{
    config.replacements = {{QStringLiteral("hello"), QStringLiteral("Howdy"), QString()}};
    config.language = QStringLiteral("en");
    config.customVocabulary = QStringLiteral("Sayvane");
    AppProfile plain;
    plain.name = QStringLiteral("Plain");
    plain.windowClasses = {QStringLiteral("sayvane-plain-field")};
    plain.replacements = false;
    plain.language = QStringLiteral("de");
    plain.customVocabulary = QStringLiteral("Orvanel, Grüße");
    config.profiles.prepend(plain);
    launch();
    answerTranscriptions();
    FakeKeyboard keyboard;
    ASSERT_TRUE(keyboard.isOpen());
    const auto dictate = [&] {
        keyboard.press(kRightAlt);
        waitMs(150);
        speak();
        keyboard.release(kRightAlt);
    };

    TextField plainField;
    ASSERT_TRUE(plainField.open({QStringLiteral("--app-id"), QStringLiteral("sayvane-plain-field")}));
    dictate();
    EXPECT_TRUE(plainField.waitForText(kTranscript, 10000)) << plainField.text().toStdString();
    plainField.stop();

    TextField otherField;
    ASSERT_TRUE(otherField.open());
    waitMs(1300);  // the first paste's clipboard is back
    dictate();
    const QString replaced = QString(kTranscript).replace(QStringLiteral("Hello"), QStringLiteral("Howdy"));
    EXPECT_TRUE(otherField.waitForText(replaced, 10000)) << otherField.text().toStdString();

    // What the stand-in engine was asked, dictation by dictation.
    EXPECT_EQ(askedLanguagesAndPrompts(),
              (QStringList{QStringLiteral("de | Orvanel, Grüße"), QStringLiteral("en | Sayvane")}));
}

// A paste chord would put in what another program copied.
TEST_F(EndToEndTest, WithTheClipboardTurnedOffNothingIsPastedAndTheRecordingStays)
{
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("SAYVANE_BACKENDS"), QStringLiteral("clipboard=none"));
    launch(extra);
    TextField field;
    ASSERT_TRUE(field.open());
    x11::X11Clipboard clipboard;
    clipboard.setText(QStringLiteral("earlier clipboard"));
    FakeKeyboard keyboard;
    dictate(keyboard);

    ASSERT_TRUE(waitForLog(QStringLiteral("insert: no clipboard here (turned off by SAYVANE_BACKENDS) — nothing "
                                          "pasted, transcript kept in the history only"),
                           10000))
        << logText().toStdString();
    waitMs(500);
    EXPECT_TRUE(field.text().isEmpty()) << field.text().toStdString();
    EXPECT_EQ(clipboardText(clipboard), QStringLiteral("earlier clipboard"));
    EXPECT_EQ(QDir(Paths::recordingsDir()).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(alerts().isEmpty());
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
    ASSERT_TRUE(
        silent.own({{"UTF8_STRING", "never sent"}, {"text/html", "<i>never</i>"}, {"image/png", "x"}}, false, true));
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
    EXPECT_TRUE(alerts().isEmpty());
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
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(EndToEndTest, ASecondSayvaneOpensTheSettingsOfTheFirstAndEnds)
{
    launch();
    ASSERT_FALSE(windowNamed(QStringLiteral("Sayvane Settings")));
    // As the first was started: an engine it started would be recorded.
    const Run second = run({}, sayvane.processEnvironment());
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return windowNamed(QStringLiteral("Sayvane Settings")); }, 5000));
    EXPECT_EQ(sayvane.state(), QProcess::Running);
    EXPECT_EQ(serverPids().size(), 1) << "one engine only";
}

// Without a session bus the lock alone keeps Sayvane to one per user and
// display: the second launch says the first runs and ends.
TEST_F(EndToEndTest, TwoLaunchesWithoutABusMakeOneSayvane)
{
    QProcessEnvironment noBus;
    noBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                 QStringLiteral("unix:path=") + work.filePath(QStringLiteral("no-bus")));
    launch(noBus);
    ASSERT_TRUE(waitForLog(QStringLiteral("app: no session bus")));
    const Run second = run({}, sayvane.processEnvironment());
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(
        second.out.contains(QStringLiteral("Sayvane is already running (process %1).").arg(sayvane.processId())))
        << second.out.toStdString();
    EXPECT_EQ(sayvane.state(), QProcess::Running);
    EXPECT_EQ(serverPids().size(), 1) << "one engine only";
    EXPECT_EQ(logText().count(QStringLiteral("app: launched Sayvane")), 1);

    // And a crash of the one running leaves no core dump with the keys in it.
    QFile limits(QStringLiteral("/proc/%1/limits").arg(sayvane.processId()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    const QString core = QString::fromLatin1(limits.readAll())
                             .split(QLatin1Char('\n'))
                             .filter(QStringLiteral("Max core file size"))
                             .value(0);
    EXPECT_EQ(core.simplified(), QStringLiteral("Max core file size 0 0 bytes"));
}

// A program that took Sayvane's bus name first does not keep Sayvane from
// starting; it is named, and the trigger says it cannot reach Sayvane.
TEST_F(EndToEndTest, AForeignOwnerOfTheBusNameIsReportedAndSayvaneStillRuns)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerService(QStringLiteral("app.sayvane.Sayvane")));
    launch();
    EXPECT_TRUE(waitForLog(QStringLiteral(" owns app.sayvane.Sayvane on the session bus")));
    EXPECT_TRUE(
        logText().contains(QStringLiteral("app: another program (process %1").arg(QCoreApplication::applicationPid())));
    EXPECT_EQ(sayvane.state(), QProcess::Running);
    ASSERT_TRUE(waitUntil([&] { return !alerts().isEmpty(); }, 3000));
    EXPECT_EQ(alerts().first().value("message").toString(),
              QStringLiteral("Sayvane cannot be reached on the session bus"));

    const Run press = run({QStringLiteral("--press")});
    EXPECT_EQ(press.exitCode, 1);
    EXPECT_TRUE(press.err.contains(QStringLiteral("Sayvane cannot be reached: another program holds its name")))
        << press.err.toStdString();
    bus.unregisterService(QStringLiteral("app.sayvane.Sayvane"));
}

// Links planted where Sayvane keeps its state are removed, never written
// through: the files they point to stay as they were.
TEST_F(EndToEndTest, LinksWhereTheStateFilesBelongAreRemovedNotFollowed)
{
    const QString defaults = Paths::defaultsFile();
    const QString serverLog = QDir(Paths::logDir()).filePath(QStringLiteral("whisper-server.log"));
    const QString elsewhere = work.filePath(QStringLiteral("elsewhere.ini"));
    const QString precious = work.filePath(QStringLiteral("precious.txt"));
    ASSERT_TRUE(QFile::rename(defaults, elsewhere));
    ASSERT_TRUE(writeFile(precious, "keep me"));
    const QByteArray before = readFile(elsewhere);
    ASSERT_TRUE(makeLink(elsewhere, defaults));
    ASSERT_TRUE(makeLink(precious, serverLog));

    launch();
    EXPECT_EQ(readFile(precious), QByteArray("keep me"));
    EXPECT_EQ(readFile(elsewhere), before);
    EXPECT_FALSE(QFileInfo(defaults).isSymLink());
    EXPECT_FALSE(QFileInfo(serverLog).isSymLink());
    EXPECT_EQ(logText().count(QStringLiteral("removed a symbolic link where a private file belongs")), 2);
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
    EXPECT_FALSE(logText().contains(QStringLiteral("app: launched Sayvane"))) << "none of them started Sayvane";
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
    EXPECT_TRUE(alerts().isEmpty());

    // Digital silence from the virtual microphone, held long enough that even
    // a slow first buffer leaves more than the 0.3 s minimum of samples.
    keyboard.press(kRightAlt);
    waitMs(1500);
    keyboard.release(kRightAlt);
    EXPECT_TRUE(waitUntil([&] { return !alerts().isEmpty(); }, 5000));
    EXPECT_EQ(inferenceRequests(), 0);
    const auto told = alerts();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].value("message").toString(), QStringLiteral("Sayvane can't hear anything"));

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
    // The cues are off: the one sound is the beep.
    PlayedSounds sounds;
    FakeKeyboard keyboard;
    keyboard.press(kRightAlt);
    waitMs(300);
    keyboard.release(kRightAlt);
    EXPECT_TRUE(waitUntil([&] { return sounds.count() > 0; }, 3000));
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
    ASSERT_TRUE(waitUntil([&] { return !alerts().isEmpty(); }, 10000));
    EXPECT_EQ(alerts()[0].value("message").toString(), QStringLiteral("Transcription failed"));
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
        EXPECT_TRUE(waitUntil([&] { return !processAlive(server); }, 1000 - std::min<qint64>(timer.elapsed(), 900)));
        EXPECT_LT(timer.elapsed(), 1000);
    }
}

// A microphone unplugged mid-hold: what was said before it went is
// transcribed and pasted, and the next dictation records from the default.
TEST_F(EndToEndTest, AMicrophoneUnpluggedMidHoldStillGivesItsText)
{
    const auto pactl = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("pactl"), args);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    // A microphone of the test's own, fed exact samples through a FIFO.
    const QString fifo = QDir::temp().filePath(QStringLiteral("sayvane-%1-unplugged.fifo").arg(::getpid()));
    const QString module =
        pactl({QStringLiteral("load-module"), QStringLiteral("module-pipe-source"),
               QStringLiteral("source_name=e2e_unplugged"), QStringLiteral("file=") + fifo,
               QStringLiteral("format=s16le"), QStringLiteral("rate=16000"), QStringLiteral("channels=1")});
    ASSERT_FALSE(module.isEmpty());
    const QString savedDefault = pactl({QStringLiteral("get-default-source")});
    struct Restore {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[&] {
        pactl({QStringLiteral("unload-module"), module});
        pactl({QStringLiteral("set-default-source"), savedDefault});
    }};
    pactl({QStringLiteral("set-default-source"), QStringLiteral("e2e_unplugged")});

    launch();
    TextField field;
    ASSERT_TRUE(field.open());
    FakeKeyboard keyboard;
    ASSERT_TRUE(keyboard.isOpen());
    keyboard.press(kRightAlt);
    waitMs(150);
    // A second of a loud tone, then the microphone goes.
    std::vector<std::int16_t> tone(16000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = std::int16_t(10000.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / 16000.0));
    const int fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const auto* bytes = reinterpret_cast<const char*>(tone.data());
    std::size_t written = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            const ssize_t n = ::write(fd, bytes + written, tone.size() * 2 - written);
            written += n > 0 ? std::size_t(n) : 0;
            return written == tone.size() * 2;
        },
        5000));
    ::close(fd);
    waitMs(300);
    pactl({QStringLiteral("unload-module"), module});

    EXPECT_TRUE(waitForLog(
        QStringLiteral("audio: the microphone stopped during a dictation — keeping what was recorded"), 5000))
        << logText().toStdString();
    // The paste waits for the key to be let go.
    keyboard.release(kRightAlt);
    EXPECT_TRUE(field.waitForText(kTranscript, 10000)) << field.text().toStdString() << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("dictation: 1.0s audio → "))) << "the whole second said";
    EXPECT_EQ(inferenceRequests(), 1);

    // Back on the default microphone.
    pactl({QStringLiteral("set-default-source"), savedDefault});
    waitMs(300);
    dictate(keyboard);
    EXPECT_TRUE(field.waitForText(kTranscript + kTranscript, 10000))
        << field.text().toStdString() << logText().toStdString();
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
    const Case cases[] = {{"keys", "hotkey"},
                          {"paste", "insert"},
                          {"clipboard", "insert"},
                          {"pill", "app"},
                          {"permissions", "permissions"},
                          {"sleep", "app"},
                          {"audio", "audio"},
                          {"notices", "app"}};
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
        EXPECT_TRUE(
            QString::fromUtf8(check.readAllStandardOutput()).contains(service + QStringLiteral(": none") + reason));
    }
}

TEST_F(EndToEndTest, TextsComeInTheSystemsLanguageWhereATranslationIsInstalled)
{
#ifndef SAYVANE_LRELEASE
    GTEST_SKIP() << "needs Qt's lrelease";
#else
    // A small translation to Esperanto, installed where the program looks
    // for its data.
    const QString ts = work.filePath(QStringLiteral("sayvane_eo.ts"));
    QFile source(ts);
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS><TS version="2.1" language="eo"><context><name>ServiceChoice</name>
<message><source>turned off by SAYVANE_BACKENDS</source><translation>malŝaltita de SAYVANE_BACKENDS</translation></message>
</context><context><name>SelfCheck</name>
<message><source>%1 (missing)</source><translation>%1 (mankas)</translation></message>
<message><source>not possible yet</source><translation>ankoraŭ ne eblas</translation></message>
<message><source>get a speech model: start Sayvane, which downloads %1 when none is there, or pick one in Settings → Model (models go into %2)</source>
<translation>akiru parolmodelon en %2 (Sayvane elŝutas %1)</translation></message>
</context></TS>)");
    source.close();
    const QString folder =
        QFileInfo(QStringLiteral(SAYVANE_BINARY)).absolutePath() + QStringLiteral("/../share/sayvane/translations");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString qm = folder + QStringLiteral("/sayvane_eo.qm");
    ASSERT_EQ(runProgram(QStringLiteral(SAYVANE_LRELEASE), {ts, QStringLiteral("-qm"), qm}), 0);
    config.modelPath = QDir(Config::modelsDir()).filePath(QStringLiteral("ggml-absent.bin"));
    QDir().mkpath(QFileInfo(Config::configURL()).absolutePath());
    config.save();
    // An empty models folder, where the start would download a model.
    QDir(Config::modelsDir()).removeRecursively();

    QProcess check;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SAYVANE_BACKENDS"), QStringLiteral("sleep=none"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("eo"));
    check.setProcessEnvironment(env);
    check.start(QStringLiteral(SAYVANE_BINARY), {QStringLiteral("--check")});
    ASSERT_TRUE(check.waitForFinished(10000));
    QFile::remove(qm);
    const QString out = QString::fromUtf8(check.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("\nsleep: none — malŝaltita de SAYVANE_BACKENDS\n"))) << out.toStdString();
    // The names that start --check's lines stay as they are for scripts;
    // the words after them are translated.
    const QStringList lines = out.split(QLatin1Char('\n'));
    const QString model = QStringLiteral("model: ") + Paths::withTilde(config.modelPath) + QStringLiteral(" (mankas)");
    EXPECT_TRUE(lines.contains(model)) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("dictation: ankoraŭ ne eblas"))) << out.toStdString();
    const QString step = lines.filter(QRegularExpression(QStringLiteral("^next: "))).value(0);
    EXPECT_TRUE(step.startsWith(QStringLiteral("next: akiru parolmodelon en ") + Paths::withTilde(Config::modelsDir())
                                + QStringLiteral(" (Sayvane elŝutas ggml-")))
        << out.toStdString();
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
    for (const char* start :
         {"config: ", "log: ", "whisper-server: " SAYVANE_WHISPER_STANDIN, "model: ", "audio input: Virtual_Microphone",
          "global keys: available", "keys: x11", "paste: x11", "tray: present"})
        EXPECT_TRUE(out.contains(QLatin1Char('\n') + QString::fromUtf8(start))
                    || out.startsWith(QString::fromUtf8(start)))
            << start << "\n"
            << out.toStdString();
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
    for (const auto& [name, value] : {std::pair{"XDG_SESSION_TYPE", QStringLiteral("wayland")},
                                      {"WAYLAND_DISPLAY", QStringLiteral("wayland-none")},
                                      {"QT_QPA_PLATFORM", QStringLiteral("offscreen")},
                                      {"XDG_CURRENT_DESKTOP", QStringLiteral("GNOME")},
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
        EXPECT_TRUE(noAccess.out.contains(QLatin1Char('\n') + line)) << line.toStdString() << "\n"
                                                                     << noAccess.out.toStdString();

    PipeKeyboard keyboard(input.path(), QStringLiteral("event0"));
    const Run access = run({QStringLiteral("--check")}, wayland);
    EXPECT_TRUE(access.out.contains(QStringLiteral("\nkeys: evdev (1 keyboard in ") + input.path()));
    EXPECT_TRUE(access.out.contains(QStringLiteral("\nglobal keys: available")));

    // A settings file that cannot be read is named, and the check fails,
    // without hanging on a FIFO. The file stays where it is, for the next
    // launch to keep aside and tell the user about.
    const QByteArray broken = "{\"language\": \"de\", \"apiKeys\": {\"openai\": \"sk-keep-me\"}, \"hotkey\": ";
    const QString configPath = Config::configURL();
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "not JSON");
        QFile::remove(configPath);
        if (fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(configPath).constData(), 0600), 0);
        } else {
            QFile file(configPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(broken);
        }
        check.start(QStringLiteral(SAYVANE_BINARY), {QStringLiteral("--check")});
        ASSERT_TRUE(check.waitForFinished(10000));
        EXPECT_EQ(check.exitCode(), 1);
        const QString out = QString::fromUtf8(check.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QStringLiteral("\nconfig: Your settings file could not be read; it is left as it "
                                                "is at ~/.config/Sayvane/config.json, and the next start keeps it "
                                                "aside")))
            << out.toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(configPath).constData(), &st), 0);
        if (fifo) {
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        } else {
            QFile file(configPath);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), broken);
        }
        EXPECT_TRUE(QDir(Paths::configFolder())
                        .entryList({QStringLiteral("config.json.unreadable-*")},
                                   QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                        .isEmpty());
    }

    QProcess version;
    version.start(QStringLiteral(SAYVANE_BINARY), {QStringLiteral("--version")});
    ASSERT_TRUE(version.waitForFinished(5000));
    EXPECT_EQ(QString::fromUtf8(version.readAllStandardOutput()).trimmed(), QStringLiteral("Sayvane 0.1.0 (build 1)"));
}

}  // namespace
}  // namespace sayvane::test
