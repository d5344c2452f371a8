// Measures what one local transcription costs on Sayvane's side for 10 s of
// audio: WAV encoding, the multipart body, the loopback POST, JSON parsing and
// the completion, against a stand-in server that answers at once. Prints the
// median and the 90th percentile over many requests.
#include "config/ConfigStore.h"
#include "transcription/WhisperEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace sayvane;

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + "/.local/state").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QCoreApplication app(argc, argv);

    const int runs = argc > 1 ? std::max(10, atoi(argv[1])) : 200;
    const QString model = home.path() + "/model.bin";
    QFile(model).open(QIODevice::WriteOnly);
    int port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }

    ConfigStore store;
    Config c = store.config();
    c.modelPath = model;
    c.whisperServerPath = SAYVANE_STANDIN_PATH;
    c.serverPort = port;
    store.setConfig(c);
    WhisperEngine engine(store);
    engine.start();
    QElapsedTimer wait;
    wait.start();
    while (engine.state().kind() != WhisperEngine::State::Kind::ready && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (engine.state().kind() != WhisperEngine::State::Kind::ready) {
        std::fprintf(stderr, "stand-in did not become ready: %s\n", qPrintable(engine.state().displayText()));
        return 1;
    }

    std::vector<float> samples(160000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);

    std::vector<double> ms;
    for (int i = 0; i < runs + 5; ++i) {
        bool done = false;
        bool ok = false;
        QElapsedTimer t;
        t.start();
        engine.transcribe(samples, [&](const TranscriptionResult& r) {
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
    std::printf("local request, 10 s of audio (320 KB WAV), %d runs: median %.2f ms, p90 %.2f ms, min %.2f ms\n",
                runs, ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.front());
    engine.shutdown();
    return 0;
}
