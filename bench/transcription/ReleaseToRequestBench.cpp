// Measures the time from the end of a dictation (the call to transcribe) to
// the moment the server has the whole request in hand, for 20 consecutive
// 3-second recordings against the whisper-server stand-in, which keeps its
// connections alive as the real server does. The stand-in notes when each
// request had fully arrived on the monotonic clock, which every process of
// the machine shares.
//
//   transcription_release_bench [--runs N] [--limit-ms L]
//
// Prints every run; exits with 1 when a request fails or any run takes L ms
// (10 by default) or longer.
#include "StandInEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace sayvane;

namespace {

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The "receivedNs" of the last request the stand-in recorded.
qint64 lastReceivedNs(const QString& record)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 last = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value("event").toString() == QLatin1String("request")
            && event.value("method").toString() == QLatin1String("POST"))
            last = event.value("receivedNs").toInteger();
    }
    return last;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 20;
    double limitMs = 10.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--limit-ms") == 0)
            limitMs = std::atof(argv[i + 1]);
    }

    QTemporaryDir home;
    bench::useHome(home);
    const QString record = home.path() + "/standin-record.jsonl";
    qputenv("SAYVANE_STANDIN_RECORD", QFile::encodeName(record));
    QCoreApplication app(argc, argv);

    bench::StandInEngine standIn;
    if (!standIn.start(home.path()))
        return 1;
    WhisperEngine& engine = standIn.engine();
    const std::vector<float> samples = bench::tone(3);

    std::vector<double> ms;
    bool allFast = true;
    for (int i = 0; i < runs; ++i) {
        bool done = false;
        bool ok = false;
        const qint64 released = monotonicNs();
        engine.transcribe(samples, TranscriptionRequest::of(Config::defaults()), [&](const TranscriptionResult& r) {
            done = true;
            ok = r.isSuccess();
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!ok) {
            std::fprintf(stderr, "request %d failed\n", i + 1);
            return 1;
        }
        const double elapsed = static_cast<double>(lastReceivedNs(record) - released) / 1e6;
        ms.push_back(elapsed);
        allFast = allFast && elapsed < limitMs;
        std::printf("run %2d: %.2f ms\n", i + 1, elapsed);
        // A short pause between dictations, as between a user's sentences.
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("release to request received, 3 s recording, %d runs on a kept-alive connection: "
                "median %.2f ms, max %.2f ms (limit %.0f ms)\n",
                runs, sorted[sorted.size() / 2], sorted.back(), limitMs);
    engine.shutdown();
    return allFast ? 0 : 1;
}
