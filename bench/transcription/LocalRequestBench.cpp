// Measures what one local transcription costs on Sayvane's side for 10 s of
// audio: WAV encoding, the multipart body, the loopback POST, JSON parsing and
// the completion, against a stand-in server that answers at once. Prints the
// median and the 90th percentile over many requests.
#include "StandInEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace sayvane;

int main(int argc, char** argv)
{
    QTemporaryDir home;
    bench::useHome(home);
    QCoreApplication app(argc, argv);

    const int runs = argc > 1 ? std::max(10, atoi(argv[1])) : 200;
    bench::StandInEngine standIn;
    if (!standIn.start(home.path()))
        return 1;
    WhisperEngine& engine = standIn.engine();
    const std::vector<float> samples = bench::tone(10);

    std::vector<double> ms;
    for (int i = 0; i < runs + 5; ++i) {
        bool done = false;
        bool ok = false;
        QElapsedTimer t;
        t.start();
        engine.transcribe(samples, TranscriptionRequest::of(Config::defaults()), [&](const TranscriptionResult& r) {
            done = true;
            ok = r.isSuccess();
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double elapsed = static_cast<double>(t.nsecsElapsed()) / 1e6;
        if (!ok) {
            std::fprintf(stderr, "request %d failed\n", i);
            return 1;
        }
        if (i >= 5)  // warm-up
            ms.push_back(elapsed);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("local request, 10 s of audio (320 KB WAV), %d runs: median %.2f ms, p90 %.2f ms, min %.2f ms\n", runs,
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.front());
    engine.shutdown();
    return 0;
}
