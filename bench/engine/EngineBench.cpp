// engine_bench SERVER MODEL [RUNS] [--five-seconds]
//
// Times one model on the real whisper-server for recordings of 1, 3, 10 and
// 30 s, RUNS times each (median; one unmeasured request first):
//   (a) old:   the launch and request Sayvane used before (--no-timestamps,
//              the server's default threads and flash attention; fields
//              response_format=json, temperature, language)
//   (b) now:   WhisperEngine as it launches and asks today, "Faster short
//              dictations" off and on; the whole time Sayvane waits and the
//              engine's part of it
//   (c) floor: the same audio posted straight to a server with the best
//              flags (threads, and flash attention on or off, whichever is
//              faster here), the fewest fields (and the sized window for "on")
// then, on the kept-running (b) server, the 2nd and the 20th 3 s dictation,
// and the first and second dictation after the model loaded (the warm-up).
// The engine in (b) launches with the flash attention setting (c) found
// faster, as its own trial would leave it.
// With --five-seconds only (b) is timed, for 5 s of speech: the figure the
// model choice compares models by.
#include "StandInEngine.h"
#include "support/BenchSupport.h"

#include "audio/WavEncoder.h"
#include "transcription/EngineTuning.h"
#include "transcription/FlashAttentionTrials.h"
#include "transcription/MultipartForm.h"
#include "transcription/WhisperServerFeatures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace sayvane;
using bench::freePort;
using bench::median;
using bench::waitFor;

namespace {

const int kSeconds[] = {1, 3, 10, 30};

// A server launched by hand, and requests posted to it directly.
class RawServer {
public:
    bool start(const QString& server, const QStringList& flags)
    {
        m_port = freePort();
        m_process.setProgram(server);
        m_process.setArguments(flags + QStringList{"--host", "127.0.0.1", "--port", QString::number(m_port)});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start();
        return waitFor([&] { return status("/health") == 200; }, 120000);
    }
    ~RawServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    int status(const QString& route)
    {
        QNetworkReply* reply = m_network.get(QNetworkRequest(QUrl(base() + route)));
        waitFor([&] { return reply->isFinished(); }, 3000);
        const int s = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return s;
    }
    // Milliseconds for one inference; -1 on failure.
    double post(const std::vector<float>& samples, const QList<std::pair<QString, QString>>& fields)
    {
        MultipartForm form;
        for (const auto& [name, value] : fields)
            form.addField(name, value);
        form.addFile("file", "audio.wav", "audio/wav", WavEncoder::wavData(samples));
        QNetworkRequest request(QUrl(base() + "/inference"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, form.contentType());
        request.setTransferTimeout(600000);
        QElapsedTimer t;
        t.start();
        QNetworkReply* reply = m_network.post(request, form.finished());
        waitFor([&] { return reply->isFinished(); }, 600000);
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        const bool ok = reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        return ok ? ms : -1;
    }

private:
    QString base() const { return "http://127.0.0.1:" + QString::number(m_port); }
    QProcess m_process;
    int m_port = 0;
    QNetworkAccessManager m_network;
};

// (b): the engine as Sayvane runs it.
class SayvaneEngine {
public:
    bool start(const QString& server, const QString& model, bool faster)
    {
        m_store = std::make_unique<ConfigStore>();
        Config c = m_store->config();
        c.modelPath = model;
        c.whisperServerPath = server;
        c.serverPort = freePort();
        c.language = "en";
        c.fasterShortDictations = faster;
        m_store->setConfig(c);
        m_engine = std::make_unique<WhisperEngine>(*m_store);
        QObject::connect(m_engine.get(), &WhisperEngine::warmedUp, m_engine.get(), [this] { m_warm = true; });
        m_engine->start();
        return waitFor([&] { return m_warm; }, 300000);
    }
    void setFaster(bool faster)
    {
        Config c = m_store->config();
        c.fasterShortDictations = faster;
        m_store->setConfig(c);
    }
    ~SayvaneEngine()
    {
        if (m_engine)
            m_engine->shutdown();
    }
    // The whole wait and the engine's part, in milliseconds.
    std::pair<double, double> transcribe(const std::vector<float>& samples)
    {
        bool done = false;
        double engineMs = -1;
        QElapsedTimer t;
        t.start();
        m_engine->transcribe(samples, TranscriptionRequest::of(m_store->config()), [&](const TranscriptionResult& r) {
            done = true;
            if (r.isSuccess() && r.engineMs())
                engineMs = static_cast<double>(*r.engineMs());
        });
        waitFor([&] { return done; }, 600000);
        return {static_cast<double>(t.nsecsElapsed()) / 1e6, engineMs};
    }
    qint64 warmUpMs() const { return m_engine->lastWarmUpMs(); }

private:
    std::unique_ptr<ConfigStore> m_store;
    std::unique_ptr<WhisperEngine> m_engine;
    bool m_warm = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    bench::useHome(home);
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: engine_bench SERVER MODEL [RUNS]\n");
        return 2;
    }
    const QString server = QString::fromLocal8Bit(argv[1]);
    const QString model = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
    const bool fiveSecondsOnly = argc > 4 && QByteArray(argv[4]) == "--five-seconds";
    const WhisperServerFeatures features = WhisperServerFeatures::probe(server);
    const int threads = EngineTuning::threads(0, EngineTuning::physicalCores());
    std::printf("model %s, %d runs, %d physical cores -> %d threads, gpu build: %s\n",
                qPrintable(QFileInfo(model).fileName()), runs, EngineTuning::physicalCores(), threads,
                features.gpuBuild ? "yes" : "no");

    auto measure = [&](const std::function<double(const std::vector<float>&)>& once, int seconds) {
        const std::vector<float> samples = bench::tone(seconds);
        once(samples);  // not measured
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i)
            ms.push_back(once(samples));
        return median(ms);
    };
    QMap<QString, QMap<int, double>> table;
    if (fiveSecondsOnly) {
        // Both flash attention settings, as the engine's trial would time them.
        for (const bool flash : {false, true}) {
            const QString key = FlashAttentionTrials::keyFor(server, model, threads);
            FlashAttentionTrials::record(key, true, flash ? 1 : 2);
            FlashAttentionTrials::record(key, false, flash ? 2 : 1);
            SayvaneEngine now;
            if (!now.start(server, model, false))
                return 1;
            const double ms = measure([&](const auto& x) { return now.transcribe(x).first; }, 5);
            std::printf("flash attention %s: warm-up %lld ms; 5 s of speech, warm: %.0f ms\n", flash ? "on" : "off",
                        static_cast<long long>(now.warmUpMs()), ms);
        }
        return 0;
    }

    {
        RawServer old;
        if (!old.start(server, {"-m", model, "--no-timestamps"}))
            return 1;
        const QList<std::pair<QString, QString>> fields{
            {"response_format", "json"}, {"temperature", "0.0"}, {"language", "en"}};
        for (int s : kSeconds)
            table["a old"][s] = measure([&](const auto& x) { return old.post(x, fields); }, s);
    }
    for (const bool flash : {false, true}) {
        QStringList best{"-m", model, "-t", QString::number(threads)};
        if (features.noFlashAttention && !flash)
            best << "-nfa";
        const QString name = flash ? "c floor, flash attn on" : "c floor, flash attn off";
        RawServer floor;
        if (!floor.start(server, best))
            return 1;
        for (int s : kSeconds) {
            table[name][s] = measure(
                [&](const auto& x) {
                    return floor.post(x, {{"response_format", "json"}, {"language", "en"}});
                },
                s);
            table[name + ", sized"][s] = measure(
                [&](const auto& x) {
                    return floor.post(x,
                                      {{"response_format", "json"},
                                       {"language", "en"},
                                       {"audio_ctx", QString::number(EngineTuning::audioContext(x.size()))}});
                },
                s);
        }
    }
    // The floor is the faster setting; the engine is told what its trial
    // would have found.
    const bool flashFaster = table["c floor, flash attn on"][3] < table["c floor, flash attn off"][3];
    for (const char* suffix : {"", ", sized"}) {
        for (int s : kSeconds)
            table[QStringLiteral("c floor") + suffix][s] =
                std::min(table[QStringLiteral("c floor, flash attn on") + suffix][s],
                         table[QStringLiteral("c floor, flash attn off") + suffix][s]);
    }
    if (features.noFlashAttention && !features.gpuBuild) {
        const QString key = FlashAttentionTrials::keyFor(server, model, threads);
        FlashAttentionTrials::record(key, true, static_cast<qint64>(table["c floor, flash attn on"][3]));
        FlashAttentionTrials::record(key, false, static_cast<qint64>(table["c floor, flash attn off"][3]));
    }
    std::printf("flash attention %s is faster here\n", flashFaster ? "on" : "off");
    {
        SayvaneEngine now;
        if (!now.start(server, model, false))
            return 1;
        for (bool faster : {false, true}) {
            now.setFaster(faster);
            const QString name = faster ? "b now, faster on" : "b now";
            for (int s : kSeconds) {
                std::vector<double> engineParts;
                table[name][s] = measure(
                    [&](const auto& x) {
                        const auto [whole, engine] = now.transcribe(x);
                        engineParts.push_back(engine);
                        return whole;
                    },
                    s);
                // The first request is not measured.
                engineParts.erase(engineParts.begin());
                table[name + " (engine part)"][s] = median(engineParts);
            }
        }
    }
    {
        // A fresh engine: the first two dictations after the load, then up to the 20th.
        SayvaneEngine kept;
        if (!kept.start(server, model, false))
            return 1;
        const std::vector<float> three = bench::tone(3);
        std::vector<double> each;
        for (int i = 0; i < 20; ++i)
            each.push_back(kept.transcribe(three).first);
        std::printf("warm-up (1 s of silence after the load): %lld ms\n", static_cast<long long>(kept.warmUpMs()));
        std::printf("kept-running server, 3 s: 1st %.0f ms, 2nd %.0f ms, 20th %.0f ms (20th/2nd %.2f, 1st/2nd %.2f)\n",
                    each[0], each[1], each[19], each[19] / each[1], each[0] / each[1]);
    }

    std::printf("\n%-28s", "median ms");
    for (int s : kSeconds)
        std::printf("%10d s", s);
    std::printf("\n");
    for (auto it = table.begin(); it != table.end(); ++it) {
        std::printf("%-28s", qPrintable(it.key()));
        for (int s : kSeconds)
            std::printf("%12.0f", it.value().value(s));
        std::printf("\n");
    }
    const auto& a = table["a old"];
    const auto& b = table["b now"];
    const auto& c = table["c floor"];
    std::printf("\n(a)/(b) for 3 s: %.2fx faster; (b)/(c) for 3 s: %+.1f %%; with faster on (a)/(b) 3 s: %.2fx\n",
                a[3] / b[3], (b[3] / c[3] - 1) * 100, a[3] / table["b now, faster on"][3]);
    for (int s : kSeconds)
        std::printf("engine share of Sayvane's wait, %d s: %.1f %%\n", s,
                    100.0 * table["b now (engine part)"][s] / b[s]);
    return 0;
}
