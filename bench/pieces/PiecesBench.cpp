// pieces_bench SERVER MODEL SPEECH_DIR [RUNS [SECONDS...]]
//
// Release-to-text on the real whisper-server for dictations of 5, 15, 30 and
// 60 s (or the SECONDS given) of speech (the 16 kHz sentences in SPEECH_DIR, in order, 0.4–0.8 s
// apart, padded with silence to the length), RUNS times each (median; one
// unmeasured request first):
//   one:    the recording sent as one request at the release (as without
//           pieces)
//   pieces: the recording "spoken" in real time into the PieceTranscriber,
//           which sends its pieces while it grows; at the release the rest
//           goes and the joined text is waited for
// with the number of requests and the engine's busy share while speaking
// (the time a piece was being computed, over the length of the dictation).
#include "StandInEngine.h"
#include "support/BenchSupport.h"

#include "app/PieceTranscriber.h"
#include "audio/RecorderControl.h"
#include "transcription/WhisperEngineControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

using namespace sayvane;
using bench::freePort;
using bench::median;
using bench::waitFor;

namespace {

const std::vector<int> kSeconds = {5, 15, 30, 60};

// The samples of a 16-bit mono WAV file (its "data" chunk).
std::vector<float> readWav(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        quint32 size = 0;
        std::memcpy(&size, bytes.constData() + at + 4, 4);
        if (id == "data") {
            std::vector<float> samples;
            const qsizetype n = std::min<qsizetype>(size, bytes.size() - at - 8) / 2;
            for (qsizetype i = 0; i < n; ++i) {
                qint16 s = 0;
                std::memcpy(&s, bytes.constData() + at + 8 + i * 2, 2);
                samples.push_back(float(s) / 32768.0f);
            }
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// Sentences one after another, 0.4–0.8 s apart, while they fit in
// `seconds`; silence after the last.
std::vector<float> dictation(const std::vector<std::vector<float>>& sentences, int seconds)
{
    const std::size_t length = std::size_t(seconds) * 16000;
    std::vector<float> out(3200, 0.0f);  // 0.2 s before the first word
    unsigned seed = 7;
    for (std::size_t i = 0; !sentences.empty(); ++i) {
        const std::vector<float>& s = sentences[i % sentences.size()];
        if (out.size() + s.size() > length)
            break;
        out.insert(out.end(), s.begin(), s.end());
        seed = seed * 1103515245u + 12345u;
        const std::size_t gap = 6400 + (seed >> 8) % 6401;  // 0.4–0.8 s
        out.insert(out.end(), std::min(gap, length - out.size()), 0.0f);
    }
    out.resize(length, 0.0f);
    return out;
}

// A microphone that delivers the recording in real time from start().
class RealTimeRecorder final : public RecorderControl {
public:
    std::vector<float> recording;
    QElapsedTimer since;

    std::optional<Error> start() override
    {
        since.start();
        return std::nullopt;
    }
    std::vector<float> stop() override { return recording; }
    float currentLevel() const override { return 0.5f; }
    float sessionPeak() const override { return 0.5f; }
    std::optional<QString> defaultInputDeviceName() override { return QStringLiteral("bench"); }
    void startDeviceChangeMonitoring(std::function<void()>) override {}
    std::vector<float> samplesSince(std::size_t from) const override
    {
        const auto arrived = std::min<std::size_t>(recording.size(), std::size_t(since.elapsed()) * 16);
        if (from >= arrived)
            return {};
        return std::vector<float>(recording.begin() + std::ptrdiff_t(from),
                                  recording.begin() + std::ptrdiff_t(arrived));
    }
};

struct PiecesRun {
    double releaseToTextMs = 0;
    int requests = 0;
    double busyShare = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    bench::useHome(home);
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: pieces_bench SERVER MODEL SPEECH_DIR [RUNS]\n");
        return 2;
    }
    const int runs = argc > 4 ? std::max(1, atoi(argv[4])) : 5;
    std::vector<int> lengths;
    for (int i = 5; i < argc; ++i)
        lengths.push_back(std::max(1, atoi(argv[i])));
    if (lengths.empty())
        lengths = kSeconds;
    std::vector<std::vector<float>> sentences;
    const QDir speech(QString::fromLocal8Bit(argv[3]));
    for (const QString& name : speech.entryList({"*.wav"}, QDir::Files, QDir::Name))
        if (auto s = readWav(speech.filePath(name)); !s.empty())
            sentences.push_back(std::move(s));
    if (sentences.empty()) {
        std::fprintf(stderr, "no sentences in %s\n", argv[3]);
        return 2;
    }

    ConfigStore store;
    Config c = store.config();
    c.modelPath = QString::fromLocal8Bit(argv[2]);
    c.whisperServerPath = QString::fromLocal8Bit(argv[1]);
    c.serverPort = freePort();
    c.language = "en";
    c.transcribeWhileSpeaking = true;
    store.setConfig(c);
    WhisperEngine engine(store);
    bool warm = false;
    QObject::connect(&engine, &WhisperEngine::warmedUp, &engine, [&] { warm = true; });
    engine.start();
    if (!waitFor([&] { return warm; }, 300000)) {
        std::fprintf(stderr, "the engine did not become ready: %s\n", qPrintable(engine.state().displayText()));
        return 1;
    }
    WhisperEngineControl control(engine);
    std::printf("model %s, %d runs, %zu sentences\n", qPrintable(QFileInfo(c.modelPath).fileName()), runs,
                sentences.size());

    auto once = [&](const std::vector<float>& samples) {
        bool done = false;
        QElapsedTimer t;
        t.start();
        control.transcribe(AudioClip(samples), TranscriptionRequest::of(store.config()),
                           [&](const EngineControl::Result&) { done = true; });
        waitFor([&] { return done; }, 600000);
        return double(t.nsecsElapsed()) / 1e6;
    };

    RealTimeRecorder recorder;
    // Busy intervals of the piece requests, in ms from the start of speech.
    std::vector<std::pair<double, double>> busy;
    int requests = 0;
    PieceTranscriber pieces(
        Clock::system(), recorder,
        [&](const AudioClip& clip, const Config&, const TranscriptionRequest& request, EngineControl::Completion done) {
            ++requests;
            const double sent = double(recorder.since.nsecsElapsed()) / 1e6;
            busy.emplace_back(sent, -1.0);
            const std::size_t index = busy.size() - 1;
            control.transcribe(clip, request, [&, index, done](const EngineControl::Result& r) {
                busy[index].second = double(recorder.since.nsecsElapsed()) / 1e6;
                done(r);
            });
        });
    auto spoken = [&](const std::vector<float>& samples) {
        PiecesRun run;
        busy.clear();
        requests = 0;
        recorder.recording = samples;
        (void)recorder.start();
        pieces.begin(store.config());
        const double lengthMs = double(samples.size()) / 16.0;
        waitFor([&] { return double(recorder.since.elapsed()) >= lengthMs; }, int(lengthMs) + 1000);
        QElapsedTimer released;
        released.start();
        bool done = false;
        if (const PieceTranscriber::Handoff handoff = pieces.release()) {
            PieceTranscriber::finish(handoff, AudioClip(samples), [&](const EngineControl::Result&) { done = true; });
        } else {
            ++requests;
            control.transcribe(AudioClip(samples), TranscriptionRequest::of(store.config()),
                               [&](const EngineControl::Result&) { done = true; });
        }
        waitFor([&] { return done; }, 600000);
        run.releaseToTextMs = double(released.nsecsElapsed()) / 1e6;
        run.requests = requests;
        double busyMs = 0;
        for (const auto& [from, to] : busy)
            busyMs += std::max(0.0, std::min(to < 0 ? lengthMs : to, lengthMs) - std::min(from, lengthMs));
        run.busyShare = busyMs / lengthMs;
        return run;
    };

    std::printf("\n%-8s %12s %12s %9s %12s\n", "speech", "one (ms)", "pieces (ms)", "requests", "busy share");
    std::map<int, std::pair<double, double>> results;
    for (const int seconds : lengths) {
        const std::vector<float> samples = dictation(sentences, seconds);
        once(samples);  // not measured
        std::vector<double> one;
        for (int i = 0; i < runs; ++i)
            one.push_back(once(samples));
        std::vector<double> withPieces, share, count;
        for (int i = 0; i < runs; ++i) {
            const PiecesRun r = spoken(samples);
            withPieces.push_back(r.releaseToTextMs);
            share.push_back(r.busyShare);
            count.push_back(r.requests);
        }
        results[seconds] = {median(one), median(withPieces)};
        std::printf("%5d s  %12.0f %12.0f %9.0f %11.0f%%\n", seconds, median(one), median(withPieces), median(count),
                    100.0 * median(share));
        std::fflush(stdout);
    }
    if (!results.count(5) || !results.count(60)) {
        engine.shutdown();
        return 0;
    }
    const double ratio = results[60].second / std::max(1.0, results[5].second);
    const double slower = results[5].second / std::max(1.0, results[5].first) - 1.0;
    std::printf("\nwith pieces: 60 s / 5 s release-to-text = %.2fx (target <= 1.5x); 5 s vs one request: %+.1f%% "
                "(target <= +5%%)\n",
                ratio, 100.0 * slower);
    engine.shutdown();
    return 0;
}
