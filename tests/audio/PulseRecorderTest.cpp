// The recorder against the real sound server of the test session: sources
// made for each test with pactl (pipe sources deliver exact samples), and
// the default source changed and restored around each test.
#include "AudioTestSignals.h"

#include "audio/AudioRecorder.h"
#include "audio/pulse/PulseAudioBackend.h"
#include "support/ScopedEnv.h"
#include "support/TestHome.h"

#include <QDir>
#include <QProcess>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace sayvane;
using namespace std::chrono_literals;

namespace {

QString pactl(const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    const bool finished = p.waitForFinished(5000);
    if (ok)
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Writes bytes into a FIFO without blocking forever when nobody reads.
bool writeFifo(const QString& path, const std::vector<unsigned char>& bytes, int timeoutMs = 5000)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (done < bytes.size() && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        pollfd pfd{fd, POLLOUT, 0};
        ::poll(&pfd, 1, 50);
    }
    ::close(fd);
    return done == bytes.size();
}

// The recorder on the libpulse backend.
std::shared_ptr<AudioBackend> pulseBackend() { return std::make_shared<pulse::PulseAudioBackend>(); }

class PulseRecorderTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("SAYVANE_TEST_SESSION"))
            GTEST_SKIP() << "needs the sound server of scripts/test-session.sh";
        m_savedDefault = pactl({"get-default-source"});
    }

    void TearDown() override
    {
        if (!m_savedDefault.isEmpty())
            pactl({"set-default-source", m_savedDefault});
        for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it)
            pactl({"unload-module", *it});
    }

    // A pipe source in the given format; returns the FIFO's path.
    QString addPipeSource(const QString& name, int rate, int channels)
    {
        // The module makes the FIFO and removes it when unloaded.
        const QString fifo = QDir::temp().filePath(QStringLiteral("sayvane-%1-%2.fifo").arg(::getpid()).arg(name));
        bool ok = false;
        const QString module =
            pactl({"load-module", "module-pipe-source", "source_name=" + name, "file=" + fifo, "format=s16le",
                   QStringLiteral("rate=%1").arg(rate), QStringLiteral("channels=%1").arg(channels),
                   "source_properties=device.description=" + name + "_Input"},
                  &ok);
        EXPECT_TRUE(ok) << "load-module failed";
        if (ok)
            m_modules << module;
        return fifo;
    }

    void unloadModuleOf(const QString& fifoOrIndex) { pactl({"unload-module", fifoOrIndex}); }
    QString lastModule() const { return m_modules.last(); }
    void forgetModule(const QString& index) { m_modules.removeAll(index); }

    static void setDefault(const QString& source)
    {
        ASSERT_FALSE(pactl({"set-default-source", source}).contains("Failure"));
    }

    // "s16le 2ch 48000Hz" of our record stream, from the server's own list.
    static QString recordStreamFormat()
    {
        static const QRegularExpression formatLine(R"(^\s*Sample \w+:\s*(\w+ \d+ch \d+Hz)\s*$)");
        const QStringList lines = pactl({"list", "source-outputs"}).split('\n');
        QString format;
        for (const QString& line : lines) {
            if (const auto match = formatLine.match(line); match.hasMatch())
                format = match.captured(1);
            if (line.contains("application.name = \"Sayvane\""))
                return format;
        }
        return {};
    }

    QString m_savedDefault;
    QStringList m_modules;
};

// Waits for `count` samples while keeping the highest level seen.
bool gather(const AudioRecorder& recorder, std::size_t count, float* maxLevel = nullptr, int timeoutMs = 5000)
{
    return test::waitUntil(
        [&] {
            if (maxLevel)
                *maxLevel = std::max(*maxLevel, recorder.currentLevel());
            return recorder.sampleCount() >= count;
        },
        timeoutMs);
}

// Gives the event loop `ms` of real time.
void settle(int ms)
{
    test::waitUntil([] { return false; }, ms);
}

std::vector<unsigned char> silence(std::size_t frames, int channels)
{
    return std::vector<unsigned char>(frames * 2 * std::size_t(channels), 0);
}

TEST_F(PulseRecorderTest, ToneAt48kStereoBecomes16kMonoWithItsFrequencyAndLevel)
{
    const QString fifo = addPipeSource("tone48", 48000, 2);
    setDefault("tone48");
    EXPECT_EQ(pulseBackend()->defaultInputDeviceName(), std::optional<QString>("tone48_Input"));

    AudioRecorder recorder(pulseBackend());
    ASSERT_EQ(recorder.start(), std::nullopt);
    EXPECT_EQ(recorder.start(), std::nullopt) << "a second start changes nothing";
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(recordStreamFormat(), "s16le 2ch 48000Hz") << "records in the source's own format";

    const InputFormat format{48000, 2, SampleType::Int16};
    ASSERT_TRUE(writeFifo(fifo, test::sineBytes(format, 440, 0.2, 48000)));

    // Eleven whole buffers of the tone's second arrive.
    ASSERT_TRUE(gather(recorder, 14000)) << recorder.sampleCount();
    const float level = recorder.currentLevel();
    const std::vector<float> samples = recorder.stop();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.currentLevel(), 0.0f);

    // The tone: where the signal is loud, trimmed by a tenth of a second each side.
    std::size_t first = 0, last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > 0.05f) {
            if (!first)
                first = i;
            last = i;
        }
    ASSERT_GT(last, first + 13000) << "most of a second of tone";
    std::span<const float> tone(samples.data() + first + 1600, last - first - 3200);
    EXPECT_NEAR(test::zeroCrossingHz(tone, 16000), 440.0, 1.0);
    EXPECT_NEAR(test::decibels(test::rmsOf(tone) / (0.2 / std::sqrt(2.0))), 0.0, 1.0);
    EXPECT_NEAR(test::decibels(recorder.sessionPeak() / 0.2), 0.0, 1.0);
    EXPECT_NEAR(test::decibels(level / 0.6), 0.0, 1.0) << "level = peak x 3";
}

// s16 frames whose values number them, from `first` on.
std::vector<unsigned char> numberedFrames(std::size_t first, std::size_t count)
{
    std::vector<unsigned char> bytes(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto v = static_cast<std::int16_t>(int((first + i) % 30000) - 15000);
        std::memcpy(&bytes[2 * i], &v, 2);
    }
    return bytes;
}
float numberedSample(std::size_t i) { return float(int(i % 30000) - 15000) / 32768.0f; }

// Everything written into the source between start() and finish() is in the
// recording, down to the last frame, and nothing after the tail: the
// partial last fragment, what the server still held, the resampler's delay.
TEST_F(PulseRecorderTest, RecordingsKeepExactlyTheFramesFromStartToEnd)
{
    struct Case {
        int rate;
        double heldSeconds;
        double tail;
        std::size_t samples;
    };
    const Case cases[] = {
        {16000, 0.31, 0.0, 4960}, {44100, 0.31, 0.0, 4960},  {48000, 0.31, 0.0, 4960},
        {16000, 0.45, 0.0, 7200}, {16000, 0.31, 0.25, 8960}, {48000, 0.31, 0.5, 12960},
    };
    const auto backend = pulseBackend();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.heldSeconds << " s, tail " << c.tail);
        const QString name = QStringLiteral("exact%1").arg(n++);
        const QString fifo = addPipeSource(name, c.rate, 1);
        setDefault(name);
        AudioRecorder recorder(backend);
        ASSERT_EQ(recorder.start(), std::nullopt);
        const auto frames = std::size_t(std::llround(c.heldSeconds * c.rate));
        ASSERT_TRUE(writeFifo(fifo, numberedFrames(0, frames)));
        std::optional<RecordedAudio> done;
        recorder.finish(c.tail, [&](RecordedAudio r) { done = std::move(r); });
        // Sound goes on after the release, longer than the tail.
        ASSERT_TRUE(writeFifo(fifo, numberedFrames(frames, std::size_t((c.tail + 0.2) * c.rate))));
        ASSERT_TRUE(test::waitUntil([&] { return done.has_value(); }, 3000));
        ASSERT_EQ(done->samples.size(), c.samples);
        if (c.rate == 16000) {
            for (std::size_t i = 0; i < done->samples.size(); ++i)
                ASSERT_EQ(done->samples[i], numberedSample(i)) << "sample " << i;
        }
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_TRUE(recordStreamFormat().isEmpty()) << "the capture is closed";
    }
    EXPECT_EQ(static_cast<pulse::PulseAudioBackend&>(*backend).connectionsMade(), 1) << "one connection, kept";
}

TEST_F(PulseRecorderTest, AReadyMicrophoneKeepsTheSoundBeforeTheStart)
{
    const QString fifo = addPipeSource("ready16", 16000, 1);
    setDefault("ready16");
    AudioRecorder recorder(pulseBackend());
    recorder.setKeepReady(true);
    EXPECT_EQ(recordStreamFormat(), "s16le 1ch 16000Hz") << "open before any recording";
    ASSERT_TRUE(writeFifo(fifo, numberedFrames(0, 8000)));
    test::waitUntil([] { return false; }, 200);  // the half second reaches the capture

    ASSERT_EQ(recorder.start(), std::nullopt);
    ASSERT_TRUE(writeFifo(fifo, numberedFrames(8000, 1600)));
    std::optional<RecordedAudio> done;
    recorder.finish(0, [&](RecordedAudio r) { done = std::move(r); });
    ASSERT_TRUE(test::waitUntil([&] { return done.has_value(); }, 3000));
    // The last 0.3 s before start(), then everything after it.
    ASSERT_EQ(done->samples.size(), 4800u + 1600u);
    for (std::size_t i = 0; i < done->samples.size(); ++i)
        ASSERT_EQ(done->samples[i], numberedSample(3200 + i)) << "sample " << i;
    EXPECT_EQ(recordStreamFormat(), "s16le 1ch 16000Hz") << "still open";
    recorder.setKeepReady(false);
    EXPECT_TRUE(recordStreamFormat().isEmpty());
}

// A sound server of the test's own, with one pipe source as its default,
// so that it can be ended and started again.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const QString& folder) : m_folder(folder) {}
    ~PrivateSoundServer() { stop(); }

    QString address() const { return QStringLiteral("unix:") + m_folder + QStringLiteral("/native"); }
    QString fifo() const { return m_folder + QStringLiteral("/mic.fifo"); }

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder);
        env.remove(QStringLiteral("PULSE_SERVER"));
        // Off the session bus, where the session's own server holds the name.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + m_folder + QStringLiteral("/no-bus"));
        env.remove(QStringLiteral("DISPLAY"));
        m_process.setProcessEnvironment(env);
        m_process.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
             QStringLiteral("--use-pid-file=no"),
             QStringLiteral("--log-target=file:") + m_folder + QStringLiteral("/log"),
             QStringLiteral("--load=module-native-protocol-unix socket=") + m_folder + QStringLiteral("/native"),
             QStringLiteral("--load=module-pipe-source source_name=private format=s16le rate=16000 channels=1 file=")
                 + fifo()});
        if (!m_process.waitForStarted(3000))
            return false;
        return test::waitUntil(
            [&] {
                bool ok = false;
                pactl(
                    {QStringLiteral("-s"), address(), QStringLiteral("set-default-source"), QStringLiteral("private")},
                    &ok);
                return ok;
            },
            5000);
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(1000);
        }
    }

private:
    QString m_folder;
    QProcess m_process;
};

// The kept connection is made again after the server restarts, and a ready
// microphone opens again by itself.
TEST_F(PulseRecorderTest, ARestartedServerIsConnectedAgain)
{
    QTemporaryDir folder;
    PrivateSoundServer server(folder.path());
    ASSERT_TRUE(server.start());
    test::ScopedEnv address("PULSE_SERVER", server.address().toLocal8Bit());
    const auto backend = std::make_shared<pulse::PulseAudioBackend>();
    AudioRecorder recorder(backend);
    recorder.setKeepReady(true);
    ASSERT_TRUE(recorder.captureIsOpen());
    EXPECT_EQ(backend->connectionsMade(), 1);

    server.stop();
    EXPECT_TRUE(test::waitUntil([&] { return !recorder.captureIsOpen(); }, 2000));
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(test::waitUntil([&] { return recorder.captureIsOpen(); }, 3000));
    EXPECT_GE(backend->connectionsMade(), 2);

    ASSERT_EQ(recorder.start(), std::nullopt);
    ASSERT_TRUE(writeFifo(server.fifo(), numberedFrames(0, 1000)));
    std::optional<RecordedAudio> done;
    recorder.finish(0, [&](RecordedAudio r) { done = std::move(r); });
    ASSERT_TRUE(test::waitUntil([&] { return done.has_value(); }, 3000));
    EXPECT_EQ(done->samples.size(), 1000u);
}

TEST_F(PulseRecorderTest, DigitalSilenceHasAPeakOfExactlyZero)
{
    const QString fifo = addPipeSource("silent", 44100, 2);
    setDefault("silent");
    AudioRecorder recorder(pulseBackend());
    ASSERT_EQ(recorder.start(), std::nullopt);
    ASSERT_TRUE(writeFifo(fifo, silence(44100, 2)));
    float maxLevel = 0;
    ASSERT_TRUE(gather(recorder, 10000, &maxLevel));
    const std::vector<float> samples = recorder.stop();
    EXPECT_EQ(recorder.sessionPeak(), 0.0f);
    EXPECT_EQ(maxLevel, 0.0f);
    EXPECT_EQ(test::peakOf(samples), 0.0f);
    EXPECT_TRUE(recorder.stop().empty()) << "stop() without a recording";
}

TEST_F(PulseRecorderTest, DefaultInputChangesAreReportedOnceEachAndTheNextStartFollows)
{
    addPipeSource("micA", 16000, 1);
    const QString fifoB = addPipeSource("micB", 48000, 1);
    AudioRecorder recorder(pulseBackend());
    int changes = 0;
    recorder.onInputDeviceChanged = [&] { ++changes; };
    recorder.startDeviceChangeMonitoring();

    setDefault("micA");
    EXPECT_TRUE(test::waitUntil([&] { return changes == 1; }, 3000));
    EXPECT_EQ(pulseBackend()->defaultInputDeviceName(), std::optional<QString>("micA_Input"));
    setDefault("micA");  // no real change
    setDefault("micB");
    EXPECT_TRUE(test::waitUntil([&] { return changes == 2; }, 3000));
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(changes, 2);

    ASSERT_EQ(recorder.start(), std::nullopt);
    EXPECT_EQ(recordStreamFormat(), "s16le 1ch 48000Hz") << "recording from micB";
    ASSERT_TRUE(writeFifo(fifoB, test::sineBytes({48000, 1, SampleType::Int16}, 300, 0.3, 4 * 4096)));
    EXPECT_TRUE(gather(recorder, 4000));
    recorder.stop();
    EXPECT_NEAR(recorder.sessionPeak(), 0.3f, 0.03f);
    EXPECT_EQ(changes, 2);
}

TEST_F(PulseRecorderTest, NoInputDeviceGivesErrorOne)
{
    // Only the monitor of an output is left as the default: not a microphone.
    setDefault(qEnvironmentVariable("SAYVANE_TEST_VSINK", "vsink") + ".monitor");
    EXPECT_EQ(pulseBackend()->defaultInputDeviceName(), std::nullopt);
    AudioRecorder recorder(pulseBackend());
    const std::optional<Error> error = recorder.start();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain, "Sayvane");
    EXPECT_EQ(error->code, 1);
    EXPECT_EQ(error->message, "No audio input device available.");
    EXPECT_FALSE(recorder.isRecording());
}

TEST_F(PulseRecorderTest, AChosenSourceIsRecordedUntilItIsGone)
{
    addPipeSource("deskmic", 16000, 1);
    const QString chosenFifo = addPipeSource("usbmic", 48000, 1);
    const QString usbModule = lastModule();
    setDefault("deskmic");

    // The list names every input by its description and leaves the monitors out.
    const QList<AudioSource> sources = pulseBackend()->sources();
    EXPECT_TRUE(sources.contains(AudioSource{"usbmic", "usbmic_Input"}));
    EXPECT_TRUE(sources.contains(AudioSource{"deskmic", "deskmic_Input"}));
    for (const AudioSource& source : sources)
        EXPECT_FALSE(source.id.endsWith(".monitor")) << source.id.toStdString();

    AudioRecorder recorder(pulseBackend());
    int lost = 0;
    recorder.onCaptureLost = [&] { ++lost; };
    recorder.startDeviceChangeMonitoring();
    recorder.setPreferredSource("usbmic");
    ASSERT_EQ(recorder.start(), std::nullopt);
    EXPECT_FALSE(recorder.preferredSourceMissing());
    EXPECT_EQ(recordStreamFormat(), "s16le 1ch 48000Hz") << "recording from the chosen source, not the default";
    ASSERT_TRUE(writeFifo(chosenFifo, test::sineBytes({48000, 1, SampleType::Int16}, 300, 0.3, 4 * 4096)));
    EXPECT_TRUE(gather(recorder, 4000));

    // Its removal is reported although the default stays where it was.
    pactl({"unload-module", usbModule});
    forgetModule(usbModule);
    EXPECT_TRUE(test::waitUntil([&] { return lost == 1; }, 3000));
    recorder.stop();

    // Gone: the next recording falls back to the default and says so.
    ASSERT_EQ(recorder.start(), std::nullopt);
    EXPECT_TRUE(recorder.preferredSourceMissing());
    EXPECT_EQ(recordStreamFormat(), "s16le 1ch 16000Hz");
    recorder.stop();
}

// A removed source (an unplugged microphone), with and without a watch of
// the default, ends the recording with every frame it had delivered: the
// loss is said once and is not a change of the default; the next recording
// is made on the default.
TEST_F(PulseRecorderTest, ARemovedSourceEndsTheRecordingWithEverythingItDelivered)
{
    addPipeSource("deskmic", 16000, 1);
    for (const bool monitoring : {true, false}) {
        SCOPED_TRACE(monitoring ? "monitoring" : "not monitoring");
        const QString fifo = addPipeSource("unplugged", 16000, 1);
        const QString module = lastModule();
        setDefault("unplugged");
        AudioRecorder recorder(pulseBackend());
        int lost = 0, changes = 0;
        recorder.onCaptureLost = [&] { ++lost; };
        recorder.onInputDeviceChanged = [&] { ++changes; };
        if (monitoring)
            recorder.startDeviceChangeMonitoring();
        ASSERT_EQ(recorder.start(), std::nullopt);
        ASSERT_TRUE(writeFifo(fifo, numberedFrames(0, 6000)));
        ASSERT_TRUE(gather(recorder, 6000));

        // The server moves the default elsewhere itself.
        pactl({"unload-module", module});
        forgetModule(module);
        EXPECT_TRUE(test::waitUntil([&] { return lost == 1; }, 3000));
        settle(300);
        EXPECT_EQ(lost, 1) << "one report for one removal";
        std::optional<RecordedAudio> done;
        recorder.finish(0.5, [&](RecordedAudio r) { done = std::move(r); });
        ASSERT_TRUE(done.has_value()) << "handed over at once";
        ASSERT_EQ(done->samples.size(), 6000u);
        for (std::size_t i = 0; i < done->samples.size(); ++i)
            ASSERT_EQ(done->samples[i], numberedSample(i)) << "sample " << i;
        EXPECT_EQ(changes, monitoring ? 1 : 0) << "the default's own move is still told";

        setDefault("deskmic");
        ASSERT_EQ(recorder.start(), std::nullopt);
        EXPECT_EQ(recordStreamFormat(), "s16le 1ch 16000Hz");
        recorder.stop();
    }
}

// A suspended source is the same device: the recording goes on through the
// suspension and keeps what comes before and after it.
TEST_F(PulseRecorderTest, ASuspendedSourceKeepsRecording)
{
    const QString fifo = addPipeSource("sleepy", 16000, 1);
    setDefault("sleepy");
    AudioRecorder recorder(pulseBackend());
    int lost = 0, changes = 0;
    recorder.onCaptureLost = [&] { ++lost; };
    recorder.onInputDeviceChanged = [&] { ++changes; };
    recorder.startDeviceChangeMonitoring();
    ASSERT_EQ(recorder.start(), std::nullopt);
    ASSERT_TRUE(writeFifo(fifo, numberedFrames(0, 4000)));
    ASSERT_TRUE(gather(recorder, 4000));

    pactl({"suspend-source", "sleepy", "1"});
    settle(300);
    pactl({"suspend-source", "sleepy", "0"});
    settle(100);
    ASSERT_TRUE(writeFifo(fifo, numberedFrames(4000, 4000)));
    std::optional<RecordedAudio> done;
    recorder.finish(0, [&](RecordedAudio r) { done = std::move(r); });
    ASSERT_TRUE(test::waitUntil([&] { return done.has_value(); }, 3000));
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(changes, 0);
    ASSERT_EQ(done->samples.size(), 8000u);
    for (std::size_t i = 0; i < done->samples.size(); ++i)
        ASSERT_EQ(done->samples[i], numberedSample(i)) << "sample " << i;
}

// The sound server going away mid-recording: the recording keeps what it
// had, and the next one is made on the server that came back.
TEST_F(PulseRecorderTest, ASoundServerRestartEndsTheRecordingWithWhatItHad)
{
    QTemporaryDir folder;
    PrivateSoundServer server(folder.path());
    ASSERT_TRUE(server.start());
    test::ScopedEnv address("PULSE_SERVER", server.address().toLocal8Bit());
    AudioRecorder recorder(std::make_shared<pulse::PulseAudioBackend>());
    int lost = 0;
    recorder.onCaptureLost = [&] { ++lost; };
    recorder.startDeviceChangeMonitoring();
    ASSERT_EQ(recorder.start(), std::nullopt);
    ASSERT_TRUE(writeFifo(server.fifo(), numberedFrames(0, 5000)));
    ASSERT_TRUE(gather(recorder, 5000));

    server.stop();
    EXPECT_TRUE(test::waitUntil([&] { return lost == 1; }, 3000));
    std::optional<RecordedAudio> done;
    recorder.finish(0.5, [&](RecordedAudio r) { done = std::move(r); });
    ASSERT_TRUE(done.has_value());
    ASSERT_EQ(done->samples.size(), 5000u);
    EXPECT_EQ(done->samples.back(), numberedSample(4999));

    ASSERT_TRUE(server.start());
    ASSERT_EQ(recorder.start(), std::nullopt);
    ASSERT_TRUE(writeFifo(server.fifo(), numberedFrames(0, 1000)));
    done.reset();
    recorder.finish(0, [&](RecordedAudio r) { done = std::move(r); });
    ASSERT_TRUE(test::waitUntil([&] { return done.has_value(); }, 3000));
    EXPECT_EQ(done->samples.size(), 1000u);
    EXPECT_EQ(lost, 1);
}

// Not locked: it talks to no server at all.
TEST(PulseNoServerTest, UnreachableServerMeansNoInputDevice)
{
    const QByteArray saved = qgetenv("PULSE_SERVER");
    const QString dead = QDir(test::TestHome::current()->path()).filePath("no-such-server");
    qputenv("PULSE_SERVER", "unix:" + dead.toLocal8Bit());
    {
        EXPECT_EQ(pulseBackend()->defaultInputDeviceName(), std::nullopt);
        AudioRecorder recorder(pulseBackend());
        int changes = 0;
        recorder.onInputDeviceChanged = [&] { ++changes; };
        recorder.startDeviceChangeMonitoring();
        const std::optional<Error> error = recorder.start();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->domain, "Sayvane");
        EXPECT_EQ(error->code, 1);
        EXPECT_EQ(error->message, "No audio input device available.");
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_TRUE(recorder.stop().empty());
        test::waitUntil([] { return false; }, 100);
        EXPECT_EQ(changes, 0);
    }
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}

}  // namespace
