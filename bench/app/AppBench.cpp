// Figures for the whole program on this machine, run inside
// scripts/test-session.sh (see run-app-bench.sh):
//   - key release to the text arriving in a text field of another process,
//     for 3 s and 30 s recordings, minus the whisper-server stand-in's own
//     answer time for the same audio (median of the runs);
//   - process start to the tray item shown (median);
//   - CPU time and resident memory while idle for 60 s.
//
//   sayvane_app_bench [--quick]     --quick: fewer runs and 10 s of idling
#include "support/TestHome.h"
#include "support/x11/X11TestKit.h"

#include "config/Config.h"
#include "core/Paths.h"
#include "core/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace sayvane;
using namespace sayvane::test;

namespace {

const QString kTranscript = QStringLiteral("Benchmark transcript from the stand-in.");

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void waitMs(int ms)
{
    QElapsedTimer timer;
    timer.start();
    waitUntil([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

QString logText()
{
    QFile file(QDir(Paths::logDir()).filePath(QStringLiteral("sayvane.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool trayIconVisible(qint64 pid)
{
    QProcess search;
    search.start(
        QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    search.waitForFinished(2000);
    return !search.readAllStandardOutput().trimmed().isEmpty();
}

struct ProcStat {
    double cpuSeconds = 0;
    qint64 rssKiB = 0;
};

ProcStat procStat(qint64 pid)
{
    ProcStat s;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // Fields after the name start at "state" (3rd field): utime is 14th, stime 15th.
        if (fields.size() > 13)
            s.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / sysconf(_SC_CLK_TCK);
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                s.rssKiB = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return s;
}

class Bench {
public:
    QTemporaryDir work;
    QString controlPath = work.filePath(QStringLiteral("control.json"));
    QString recordPath = work.filePath(QStringLiteral("record.jsonl"));
    Config config;
    QProcess sayvane;

    Bench()
    {
        QFile control(controlPath);
        control.open(QIODevice::WriteOnly);
        control.write(
            QJsonDocument(QJsonObject{{"inference",
                                       QJsonObject{{"status", 200},
                                                   {"body", QStringLiteral("{\"text\": \" %1\\n\"}").arg(kTranscript)},
                                                   {"contentType", "application/json"}}}})
                .toJson());
        control.close();
        QDir().mkpath(Config::modelsDir());
        const QString model = QDir(Config::modelsDir()).filePath(QStringLiteral("ggml-standin.bin"));
        QFile modelFile(model);
        modelFile.open(QIODevice::WriteOnly);
        modelFile.write("stand-in");
        config = Config::defaults();
        config.modelPath = model;
        config.whisperServerPath = QStringLiteral(SAYVANE_WHISPER_STANDIN);
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        config.serverPort = probe.serverPort();
        probe.close();
        config.checkForUpdates = false;
        QDir().mkpath(QFileInfo(Config::configURL()).absolutePath());
        config.save();
        UserDefaults::setValue(QStringLiteral("hasSeenWelcome"), true);
    }

    ~Bench() { stop(); }

    // Starts the program; returns the milliseconds until its tray item shows.
    double start()
    {
        QFile::remove(QDir(Paths::logDir()).filePath(QStringLiteral("sayvane.log")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SAYVANE_STANDIN_CONTROL"), controlPath);
        env.insert(QStringLiteral("SAYVANE_STANDIN_RECORD"), recordPath);
        env.insert(QStringLiteral("SAYVANE_MODEL_REPOSITORY_URL"), QStringLiteral("http://127.0.0.1:9/"));
        sayvane.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        sayvane.start(QStringLiteral(SAYVANE_BINARY), {});
        sayvane.waitForStarted(5000);
        const qint64 pid = sayvane.processId();
        waitUntil([&] { return trayIconVisible(pid); }, 10000);
        const double ms = timer.nsecsElapsed() / 1e6;
        waitUntil([] { return logText().contains(QStringLiteral("engine: Ready")); }, 10000);
        return ms;
    }

    void stop()
    {
        if (sayvane.state() == QProcess::NotRunning)
            return;
        sayvane.terminate();
        sayvane.waitForFinished(3000);
    }

    // The secret route the running stand-in was started with.
    QString requestPath() const
    {
        QFile record(recordPath);
        QString path;
        if (!record.open(QIODevice::ReadOnly))
            return path;
        for (const QByteArray& line : record.readAll().split('\n')) {
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            const QJsonArray argv = event.value(QStringLiteral("argv")).toArray();
            for (qsizetype i = 0; i + 1 < argv.size(); ++i) {
                if (argv.at(i).toString() == QLatin1String("--request-path"))
                    path = argv.at(i + 1).toString();
            }
        }
        return path;
    }

    // The stand-in's own time to answer a POST of `wav`, measured from outside.
    double serverAnswerMs(const QString& wav)
    {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                    QStringLiteral("%{time_total}"), QStringLiteral("-F"), QStringLiteral("file=@") + wav,
                    QStringLiteral("-F"), QStringLiteral("response_format=json"),
                    QStringLiteral("http://127.0.0.1:%1%2/inference").arg(config.serverPort).arg(requestPath())});
        curl.waitForFinished(30000);
        return curl.readAllStandardOutput().trimmed().toDouble() * 1000.0;
    }

    // Holds right Alt while `wav` plays into the virtual microphone; returns
    // the milliseconds from the release to the text in the field.
    double dictate(const QString& wav, TextField& field, FakeKeyboard& keyboard)
    {
        const int before = field.lines().size();
        keyboard.press(FakeKeyboard::kRightAlt);
        waitMs(100);
        QProcess play;
        play.start(QStringLiteral("paplay"),
                   {QStringLiteral("--latency-msec=20"), QStringLiteral("--device=vsink"), wav});
        waitUntil([&] { return play.state() == QProcess::NotRunning; }, 60000);
        QElapsedTimer timer;
        keyboard.release(FakeKeyboard::kRightAlt);
        timer.start();
        const QString line = field.waitForLine(QStringLiteral("TEXT "), 30000, before);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (line.isEmpty())
            return -1;
        // Empty the field for the next run.
        waitMs(1200);
        keyboard.press(FakeKeyboard::kLeftCtrl);
        keyboard.tap(FakeKeyboard::kA);
        keyboard.release(FakeKeyboard::kLeftCtrl);
        keyboard.tap(22);  // BackSpace
        waitMs(200);
        return ms;
    }
};

QString tone(const QTemporaryDir& dir, int seconds)
{
    const QString path = dir.filePath(QStringLiteral("tone-%1.wav").arg(seconds));
    runProgram(QStringLiteral("sox"),
               {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), path, QStringLiteral("synth"),
                QString::number(seconds), QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"),
                QStringLiteral("0.3")});
    return path;
}

}  // namespace

int main(int argc, char** argv)
{
    TestHome home;
    QApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    if (qEnvironmentVariableIsEmpty("SAYVANE_TEST_SESSION")) {
        std::fprintf(stderr, "run inside scripts/test-session.sh\n");
        return 2;
    }

    Bench bench;
    std::vector<double> startups;
    const int startupRuns = quick ? 2 : 5;
    for (int i = 0; i < startupRuns; ++i) {
        startups.push_back(bench.start());
        if (i + 1 < startupRuns)
            bench.stop();
    }
    std::printf("start-up to tray item: median %.0f ms over %d runs\n", median(startups), startupRuns);
    std::fflush(stdout);

    TextField field;
    if (!field.open()) {
        std::fprintf(stderr, "no text field\n");
        return 1;
    }
    FakeKeyboard keyboard;
    for (int seconds : {3, 30}) {
        const QString wav = tone(bench.work, seconds);
        const int runs = quick ? 1 : (seconds == 3 ? 5 : 3);
        std::vector<double> totals, server;
        for (int i = 0; i < runs; ++i) {
            totals.push_back(bench.dictate(wav, field, keyboard));
            server.push_back(bench.serverAnswerMs(wav));
        }
        std::printf("%2d s recording: release to text %.0f ms, stand-in answer %.0f ms, difference %.0f ms "
                    "(median of %d)\n",
                    seconds, median(totals), median(server), median(totals) - median(server), runs);
        std::fflush(stdout);
    }

    // Idle: no dictation, engine loaded, menu closed.
    const qint64 pid = bench.sayvane.processId();
    const int idleSeconds = quick ? 10 : 60;
    waitMs(2000);
    const ProcStat before = procStat(pid);
    waitMs(idleSeconds * 1000);
    const ProcStat after = procStat(pid);
    std::printf("idle %d s: CPU %.2f s (%.3f %%), RSS %lld KiB at start, %lld KiB at end\n", idleSeconds,
                after.cpuSeconds - before.cpuSeconds, 100.0 * (after.cpuSeconds - before.cpuSeconds) / idleSeconds,
                static_cast<long long>(before.rssKiB), static_cast<long long>(after.rssKiB));
    bench.stop();
    return 0;
}
