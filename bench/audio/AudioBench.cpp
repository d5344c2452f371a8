// Figures for audio capture:
//   1. CPU time to process one 4096-frame 48 kHz stereo buffer (median) and
//      its share of the buffer's real time (85.3 ms);
//   2. memory held for a 180 s recording;
//   3. against a running sound server (run inside scripts/test-session.sh):
//      time from start() returning to the first buffer, and from sound
//      written to a source to it being among the recorder's samples;
//   4. the edges of a recording, counted exactly on pipe sources at 16,
//      44.1 and 48 kHz fed in real time: sound lost between the press
//      (start()) and the first sample, with the microphone opened at the
//      press and kept ready, and sound lost between the last sample and
//      the release (finish()).
//
//   scripts/test-session.sh build/bench/audio/bench_audio
#include "audio/AudioRecorder.h"
#include "audio/pulse/PulseAudioBackend.h"
#include "support/doubles/RecordingAudioBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <numbers>
#include <optional>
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

void recordingEdges();

// Waits, running the event loop, until `done` or `timeoutMs`.
template <typename F>
bool runEventsUntil(F done, int timeoutMs = 5000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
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
            runEventsUntil([&] { return recorder.sampleCount() > 0; });
            firstMs.push_back(ms(Clock::now() - t1));
            startMs.push_back(ms(t1 - t0));
            recorder.stop();
        }
        std::printf("start() itself: median %.1f ms; start() returning -> first buffer on the 16 kHz virtual mic: "
                    "median %.1f ms (fragments of %d ms)\n",
                    median(startMs), median(firstMs), kCaptureFragmentMs);
    }

    // Sound played into the virtual microphone's sink -> in the samples
    // (includes starting the player).
    {
        const QString sink = qEnvironmentVariable("SAYVANE_TEST_VSINK", "vsink");
        std::vector<double> delays;
        for (int i = 0; i < 5; ++i) {
            AudioRecorder recorder(std::make_shared<pulse::PulseAudioBackend>());
            recorder.start();
            runEventsUntil([&] { return recorder.sampleCount() > 0; });
            QProcess player;
            const auto t0 = Clock::now();
            player.start("sh",
                         {"-c",
                          "head -c 16000 /dev/urandom | pacat --device=" + sink
                              + " --format=s16le --rate=16000 --channels=1 --latency-msec=20"});
            if (runEventsUntil([&] { return recorder.sessionPeak() > 0.01f; }))
                delays.push_back(ms(Clock::now() - t0));
            player.waitForFinished(3000);
            recorder.stop();
        }
        std::printf("noise played into %s -> in samples from the 16 kHz virtual mic: median %.1f ms "
                    "(starting the player included)\n",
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
            if (runEventsUntil([&] { return recorder.sessionPeak() > 0; }))
                delays.push_back(ms(Clock::now() - t0));
            recorder.stop();
        }
        if (fd >= 0)
            ::close(fd);
        std::printf("4096 frames written at once to a 48 kHz stereo source -> in samples: median %.2f ms\n",
                    median(delays));
    }
    recordingEdges();
    pactl({"set-default-source", saved});
    pactl({"unload-module", module});
}

// A pipe source fed in real time, 1 ms at a time, as a microphone would be:
// silence, with a loud stretch between two frames the caller sets.
class RealTimeSource {
public:
    RealTimeSource(const QString& fifo, int rate) : m_rate(rate)
    {
        m_fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY);
        m_origin = Clock::now();
        m_thread = std::thread([this] { run(); });
    }
    ~RealTimeSource()
    {
        m_stop = true;
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The loud stretch begins or ends with the next frame written: what was
    // written before the call was sound before the press or the release.
    std::uint64_t beginLoud() { return mark(&m_loudFrom); }
    std::uint64_t endLoud() { return mark(&m_loudTo); }
    int rate() const { return m_rate; }

private:
    std::uint64_t mark(std::uint64_t* which)
    {
        std::lock_guard lock(m_mutex);
        const std::uint64_t now = m_written;
        *which = now;
        if (which == &m_loudFrom)
            m_loudTo = std::numeric_limits<std::uint64_t>::max();
        return now;
    }
    std::uint64_t due() const
    {
        return std::uint64_t(std::chrono::duration<double>(Clock::now() - m_origin).count() * m_rate);
    }
    void run()
    {
        std::vector<std::int16_t> chunk;
        while (!m_stop) {
            {
                std::lock_guard lock(m_mutex);
                const std::uint64_t until = due();
                chunk.clear();
                for (std::uint64_t f = m_written; f < until; ++f)
                    chunk.push_back(f >= m_loudFrom && f < m_loudTo ? 16384 : 0);
                m_written = until;
            }
            if (!chunk.empty() && m_fd >= 0 && ::write(m_fd, chunk.data(), chunk.size() * 2) < 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int m_rate;
    int m_fd = -1;
    Clock::time_point m_origin;
    std::mutex m_mutex;
    std::uint64_t m_written = 0;
    std::uint64_t m_loudFrom = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t m_loudTo = std::numeric_limits<std::uint64_t>::max();
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void pauseWithEvents(int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    runEventsUntil([&] { return Clock::now() >= end; }, ms + 1000);
}

// Samples of the loud stretch: at or above half its level (the edges of a
// resampled step cross half its height where the step was).
std::size_t loudSamples(const std::vector<float>& samples)
{
    return std::size_t(std::count_if(samples.begin(), samples.end(), [](float s) { return s >= 0.25f; }));
}

struct Edges {
    std::vector<double> startLostMs, firstInHandMs, endLostSamples;
};

// One pressed-and-released recording per measurement: the loud stretch
// begins at the press (what is missing of it was lost at the start), or it
// ends at the release (what is missing was lost at the end).
Edges measureEdges(RealTimeSource& source, bool ready, int presses)
{
    Edges edges;
    const double ratio = kTargetSampleRate / source.rate();
    AudioRecorder recorder(std::make_shared<pulse::PulseAudioBackend>());
    recorder.setKeepReady(ready);
    pauseWithEvents(400);
    for (int i = 0; i < presses; ++i) {
        for (const bool atStart : {true, false}) {
            std::uint64_t from = 0;
            Clock::time_point pressed;
            if (atStart) {
                pressed = Clock::now();
                from = source.beginLoud();
            }
            if (recorder.start()) {
                std::printf("edges: start failed\n");
                return edges;
            }
            if (atStart) {
                // What the ready microphone had is in hand at once; this is the first sound after it.
                const std::size_t before = recorder.sampleCount();
                runEventsUntil([&] { return recorder.sampleCount() > before; });
                edges.firstInHandMs.push_back(ms(Clock::now() - pressed));
            } else {
                pauseWithEvents(100);
                from = source.beginLoud();
            }
            pauseWithEvents(300);
            const std::uint64_t to = source.endLoud();
            if (atStart)
                pauseWithEvents(100);  // the loud stretch ends well before the release
            std::optional<RecordedAudio> done;
            recorder.finish(0, [&](RecordedAudio r) { done = std::move(r); });
            runEventsUntil([&] { return done.has_value(); });
            if (!done)
                continue;
            // Whole samples of the stretch (a resampled edge may add a part of one).
            const double expected = std::floor(double(to - from) * ratio);
            const double lost = std::max(0.0, expected - double(loudSamples(done->samples)));
            if (atStart)
                edges.startLostMs.push_back(lost / 16.0);
            else
                edges.endLostSamples.push_back(lost);
            pauseWithEvents(50);
        }
    }
    return edges;
}

// Inside latency(), which restores the default source afterwards.
void recordingEdges()
{
    constexpr int kPresses = 10;
    for (const int rate : {16000, 44100, 48000}) {
        const QString fifo =
            QDir::temp().filePath(QStringLiteral("sayvane-edges-%1-%2.fifo").arg(::getpid()).arg(rate));
        const QString module =
            pactl({"load-module", "module-pipe-source", QStringLiteral("source_name=edges%1").arg(rate), "file=" + fifo,
                   "format=s16le", QStringLiteral("rate=%1").arg(rate), "channels=1"});
        pactl({"set-default-source", QStringLiteral("edges%1").arg(rate)});
        {
            RealTimeSource source(fifo, rate);
            // A pipe source reads its FIFO only while something records
            // from it; a second listener keeps it reading in real time, as a
            // microphone goes on capturing whether we listen or not.
            QProcess listener;
            listener.setStandardOutputFile(QProcess::nullDevice());
            listener.start("pacat",
                           {"--record", QStringLiteral("--device=edges%1").arg(rate), "--format=s16le",
                            QStringLiteral("--rate=%1").arg(rate), "--channels=1", "--latency-msec=10"});
            listener.waitForStarted(3000);
            pauseWithEvents(300);
            for (const bool ready : {false, true}) {
                const Edges e = measureEdges(source, ready, kPresses);
                const auto worst = [](const std::vector<double>& v) {
                    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
                };
                std::printf("%5d Hz, microphone %s: lost at the start median %.1f ms (worst %.1f); first sound "
                            "in hand (out of the resampler) %.1f ms after start(); lost at the end median %.0f "
                            "samples (worst %.0f); %zu+%zu recordings\n",
                            rate, ready ? "kept ready" : "opened at the press", median(e.startLostMs),
                            worst(e.startLostMs), median(e.firstInHandMs), median(e.endLostSamples),
                            worst(e.endLostSamples), e.startLostMs.size(), e.endLostSamples.size());
            }
            listener.terminate();
            listener.waitForFinished(3000);
        }
        pactl({"unload-module", module});
    }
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
