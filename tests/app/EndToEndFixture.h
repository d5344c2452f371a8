#pragma once

// What the end-to-end tests of the built `sayvane` program share: its own
// HOME and configuration, the whisper-server stand-in as its engine, the
// PulseAudio virtual microphone to speak into, its log (with every notice it
// gave), the sounds it played, and the program run to its end with some
// arguments.
#include "support/Processes.h"
#include "support/TestHome.h"
#include "support/evdev/PipeKeyboard.h"
#include "support/wayland/SessionClipboard.h"
#include "support/wayland/SessionKeyboard.h"
#include "support/wayland/WaylandSession.h"
#include "support/wayland/WaylandTextField.h"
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
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

namespace sayvane::test {

constexpr int kRightAlt = FakeKeyboard::kRightAlt;
constexpr int kEscape = FakeKeyboard::kEscape;
inline const QString kTranscript = QStringLiteral("Hello from the stand-in.");

inline QList<QJsonObject> readJsonLines(const QString& path)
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

inline QString clipboardText(Clipboard& clipboard)
{
    auto taken = std::make_shared<std::optional<QString>>();
    clipboard.snapshot(Clipboard::Selection::clipboard, [taken](ClipboardSnapshot now) { *taken = now.text(); });
    waitUntil([&] { return taken->has_value(); }, 3000);
    return taken->value_or(QString());
}

inline quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The sounds played on the session's sound server from its making on:
// `pactl subscribe` reports each new playback stream.
class PlayedSounds {
public:
    PlayedSounds()
    {
        m_pactl.start(QStringLiteral("pactl"), {QStringLiteral("subscribe")});
        m_pactl.waitForStarted(3000);
        waitUntil([] { return false; }, 200);  // subscribed by then
    }
    ~PlayedSounds()
    {
        m_pactl.kill();
        m_pactl.waitForFinished(1000);
    }
    int count()
    {
        m_seen += QString::fromUtf8(m_pactl.readAllStandardOutput());
        return int(m_seen.count(QStringLiteral("'new' on sink-input")));
    }

private:
    QProcess m_pactl;
    QString m_seen;
};

class EndToEndTest : public ::testing::Test {
protected:
    QTemporaryDir work;
    QString controlPath, recordPath, speechPath;
    QProcess sayvane;
    Config config;

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("SAYVANE_TEST_SESSION"))
            GTEST_SKIP() << "needs scripts/test-session.sh";
        controlPath = work.filePath(QStringLiteral("control.json"));
        recordPath = work.filePath(QStringLiteral("record.jsonl"));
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
        setControl(QJsonObject{{"inference",
                                QJsonObject{{"status", 200},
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

    // Dictations sent, leaving out the engine's warm-up after each launch
    // (one silent second: a 32044-byte WAV of zeros).
    int inferenceRequests() const
    {
        int count = 0;
        for (const QJsonObject& event : readJsonLines(recordPath)) {
            if (event.value("event") != "request" || !event.value("path").toString().endsWith("/inference"))
                continue;
            bool warmUp = false;
            for (const QJsonValue& part : event.value("parts").toArray())
                warmUp = warmUp
                    || (part.toObject().value("size").toInt() == 32044 && part.toObject().value("silent").toBool());
            count += warmUp ? 0 : 1;
        }
        return count;
    }
    // The language and prompt of each dictation sent, as "language | prompt".
    QStringList askedLanguagesAndPrompts() const
    {
        QStringList asked;
        for (const QJsonObject& event : readJsonLines(recordPath)) {
            if (event.value("event") != "request" || !event.value("path").toString().endsWith("/inference"))
                continue;
            QString language, prompt;
            bool warmUp = false;
            for (const QJsonValue& value : event.value("parts").toArray()) {
                const QJsonObject part = value.toObject();
                if (part.value("name") == "language")
                    language = part.value("value").toString();
                else if (part.value("name") == "prompt")
                    prompt = part.value("value").toString();
                warmUp = warmUp || (part.value("size").toInt() == 32044 && part.value("silent").toBool());
            }
            if (!warmUp)
                asked << language + QStringLiteral(" | ") + prompt;
        }
        return asked;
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
    // The notices the program gave, in order, as its log tells them: each
    // one's "message" and "informative".
    static QList<QJsonObject> alerts()
    {
        static const QRegularExpression told(QStringLiteral("app: told the user “(.*?)”(?: — (.*))?$"));
        QList<QJsonObject> list;
        for (const QString& line : logText().split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = told.match(line);
            if (match.hasMatch())
                list << QJsonObject{{"message", match.captured(1)}, {"informative", match.captured(2)}};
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
    static Run run(const QStringList& arguments,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(SAYVANE_BINARY), arguments);
        // The event loop turns meanwhile: the text field and the clipboard
        // of this test answer while it runs.
        if (!process.waitForStarted(5000)
            || !waitUntil([&] { return process.state() == QProcess::NotRunning; }, 15000)) {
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
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QLatin1Char('^') + title + QLatin1Char('$')});
        search.waitForFinished(3000);
        return !search.readAllStandardOutput().trimmed().isEmpty();
    }

    // The program's visible windows, with their place on the screen.
    static QList<QRect> sayvaneWindows()
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                      QStringLiteral("sayvane")});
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
                             values.value(QStringLiteral("Absolute upper-left Y")),
                             values.value(QStringLiteral("Width")), values.value(QStringLiteral("Height")));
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

}  // namespace sayvane::test
