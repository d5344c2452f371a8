// Figures for audio capture:
//   1. CPU time to process one 4096-frame 48 kHz stereo buffer (median) and
//      its share of the buffer's real time (85.3 ms);
//   2. memory held for a 180 s recording;
//   3. against a running sound server (run inside scripts/test-session.sh):
//      time from start() returning to the first buffer, and from sound
//      written to a source to it being among the recorder's samples.
//
//   scripts/test-session.sh build/bench/audio/bench_audio
#include "audio/AudioRecorder.h"
#include "audio/pulse/PulseAudioBackend.h"
#include "support/doubles/RecordingAudioBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <numbers>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace sayvane;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::vector<float> stereoTone(std::size_t frames, std::size_t first)
{
    std::vector<float> out(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        const float v = 0.3f * float(std::sin(2 * std::numbers::pi * 440.0 * double(first + f) / 48000.0));
        out[2 * f] = v;
        out[2 * f + 1] = -v * 0.5f;
    }
    return out;
}

long rssKiB()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void processingCost()
{
    auto backend = std::make_shared<RecordingAudioBackend>();
    const InputFormat format{48000, 2, SampleType::Float32};
    backend->setDefaultDevice(RecordingAudioBackend::Device{"mic", "Mic", format});
    AudioRecorder recorder(backend);
    recorder.start();
    std::vector<std::vector<float>> buffers;
    for (int i = 0; i < 16; ++i)
        buffers.push_back(stereoTone(4096, std::size_t(i) * 4096));
    std::vector<double> times;
    for (int i = 0; i < 3000; ++i) {
        if (i % 2000 == 1999) {  // keep the recording at a realistic length
            recorder.stop();
            recorder.start();
        }
        const auto t0 = Clock::now();
        backend->deliver({buffers[std::size_t(i) % buffers.size()].data(), 4096, format});
        times.push_back(ms(Clock::now() - t0));
    }
    recorder.stop();
    times.erase(times.begin(), times.begin() + 100);  // warm-up
    const double m = median(times);
    std::printf("processing one 4096-frame 48 kHz stereo buffer: median %.3f ms (%.2f%% of its 85.3 ms)\n", m,
                100.0 * m / (4096.0 / 48.0));
}

void memoryOf180Seconds()
{
    auto backend = std::make_shared<RecordingAudioBackend>();
    const InputFormat format{48000, 2, SampleType::Float32};
    backend->setDefaultDevice(RecordingAudioBackend::Device{"mic", "Mic", format});
    AudioRecorder recorder(backend);
    const std::vector<float> tone = stereoTone(4096, 0);
    const long before = rssKiB();
    recorder.start();
    const int buffers = int(180.0 * 48000.0 / 4096.0);
    for (int i = 0; i < buffers; ++i)
        backend->deliver({tone.data(), 4096, format});
    const long during = rssKiB();
    const std::size_t n = recorder.sampleCount();
    const std::vector<float> samples = recorder.stop();
    const long after = rssKiB();
    std::printf("180 s recording: %zu samples = %.1f MB; resident growth while recording %.1f MB, "
                "after stop() with the returned copy %.1f MB\n",
                n, double(n) * 4 / 1e6, double(during - before) * 1024 / 1e6, double(after - before) * 1024 / 1e6);
}

QString pactl(const QStringList& args)
{
    QProcess p;
    p.start("pactl", args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Waits (spinning the event loop lightly) until `done` or 5 s.
template <typename F>
bool spinUntil(F done)
{
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void latency()
{
    if (qEnvironmentVariableIsEmpty("SAYVANE_TEST_SESSION")) {
        std::printf("latency: skipped (run inside scripts/test-session.sh)\n");
        return;
    }
    const QString saved = pactl({"get-default-source"});

    // start() returning -> first buffer, on the session's real-time virtual microphone (16 kHz).
    {
        std::vector<double> startMs, firstMs;
        for (int i = 0; i < 5; ++i) {
            AudioRecorder recorder(std::make_shared<pulse::PulseAudioBackend>());
            const auto t0 = Clock::now();
            if (recorder.start()) {
                std::printf("latency: start failed\n");
                return;
            }
            const auto t1 = Clock::now();
            spinUntil([&] { return recorder.sampleCount() > 0; });
            firstMs.push_back(ms(Clock::now() - t1));
            startMs.push_back(ms(t1 - t0));
            recorder.stop();
        }
        std::printf("start() itself: median %.1f ms; start() returning -> first buffer on the 16 kHz virtual mic: "
                    "median %.1f ms (4096 frames are 256 ms)\n",
                    median(startMs), median(firstMs));
    }

    // Sound played into the virtual microphone's sink -> in the samples
    // (includes starting the player and the wait for the 4096-frame block to fill).
    {
        const QString sink = qEnvironmentVariable("SAYVANE_TEST_VSINK", "vsink");
        std::vector<double> delays;
        for (int i = 0; i < 5; ++i) {
            AudioRecorder recorder(std::make_shared<pulse::PulseAudioBackend>());
            recorder.start();
            spinUntil([&] { return recorder.sampleCount() > 0; });
            QProcess player;
            const auto t0 = Clock::now();
            player.start("sh", {"-c", "head -c 16000 /dev/urandom | pacat --device=" + sink
                                          + " --format=s16le --rate=16000 --channels=1 --latency-msec=20"});
            if (spinUntil([&] { return recorder.sessionPeak() > 0.01f; }))
                delays.push_back(ms(Clock::now() - t0));
            player.waitForFinished(3000);
            recorder.stop();
        }
        std::printf("noise played into %s -> in samples from the 16 kHz virtual mic: median %.1f ms "
                    "(block filling alone is 0-256 ms)\n",
                    qPrintable(sink), median(delays));
    }

    // Sound written to a 48 kHz pipe source -> in the samples.
    const QString fifo = QDir::temp().filePath(QStringLiteral("sayvane-bench-%1.fifo").arg(::getpid()));
    const QString module = pactl({"load-module", "module-pipe-source", "source_name=bench48", "file=" + fifo,
                                  "format=float32le", "rate=48000", "channels=2"});
    pactl({"set-default-source", "bench48"});
    {
        const int fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
        std::vector<double> delays;
        for (int i = 0; i < 10 && fd >= 0; ++i) {
            AudioRecorder recorder(std::make_shared<pulse::PulseAudioBackend>());
            recorder.start();
            const std::vector<float> tone = stereoTone(4096, 0);
            const auto t0 = Clock::now();
            if (::write(fd, tone.data(), tone.size() * sizeof(float)) < 0)
                break;
            if (spinUntil([&] { return recorder.sessionPeak() > 0; }))
                delays.push_back(ms(Clock::now() - t0));
            recorder.stop();
        }
        if (fd >= 0)
            ::close(fd);
        std::printf("one 4096-frame buffer written to a 48 kHz stereo source -> in samples: median %.2f ms "
                    "(plus the buffer's own 85.3 ms of filling on a real device)\n",
                    median(delays));
    }
    pactl({"set-default-source", saved});
    pactl({"unload-module", module});
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    memoryOf180Seconds();  // first, before other allocations mask its growth
    processingCost();
    latency();
    return 0;
}
