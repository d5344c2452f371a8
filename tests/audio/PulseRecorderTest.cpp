// The recorder against the real sound server of the test session: sources
// made for each test with pactl (pipe sources deliver exact samples), and
// the default source changed and restored around each test.
#include "AudioTestSignals.h"

#include "audio/AudioRecorder.h"
#include "audio/pulse/PulseAudioBackend.h"
#include "support/TestHome.h"

#include <QDir>
#include <QProcess>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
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
        const QString module = pactl({"load-module", "module-pipe-source", "source_name=" + name, "file=" + fifo,
                                      "format=s16le", QStringLiteral("rate=%1").arg(rate),
                                      QStringLiteral("channels=%1").arg(channels),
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

    static void setDefault(const QString& source) { ASSERT_FALSE(pactl({"set-default-source", source}).contains("Failure")); }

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

std::vector<unsigned char> silence(std::size_t frames, int channels) { return std::vector<unsigned char>(frames * 2 * std::size_t(channels), 0); }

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

TEST_F(PulseRecorderTest, SixteenKilohertzMonoSamplesArriveExactly)
{
    const QString fifo = addPipeSource("exact16", 16000, 1);
    setDefault("exact16");
    AudioRecorder recorder(pulseBackend());
    ASSERT_EQ(recorder.start(), std::nullopt);
    std::vector<unsigned char> bytes(2 * 16000);
    for (std::size_t i = 0; i < 16000; ++i) {
        const auto v = static_cast<std::int16_t>(int(i % 1000) * 32 - 16000);
        std::memcpy(&bytes[2 * i], &v, 2);
    }
    ASSERT_TRUE(writeFifo(fifo, bytes));
    ASSERT_TRUE(gather(recorder, 3 * 4096));
    const std::vector<float> samples = recorder.stop();
    ASSERT_GE(samples.size(), 3u * 4096u);
    EXPECT_EQ(samples.size() % 4096, 0u) << "whole 4096-frame buffers";
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], float(int(i % 1000) * 32 - 16000) / 32768.0f) << "sample " << i;
    EXPECT_FLOAT_EQ(recorder.sessionPeak(), 16000.0f / 32768.0f);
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
    int changes = 0;
    recorder.onInputDeviceChanged = [&] { ++changes; };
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
    EXPECT_TRUE(test::waitUntil([&] { return changes == 1; }, 3000));
    recorder.stop();

    // Gone: the next recording falls back to the default and says so.
    ASSERT_EQ(recorder.start(), std::nullopt);
    EXPECT_TRUE(recorder.preferredSourceMissing());
    EXPECT_EQ(recordStreamFormat(), "s16le 1ch 16000Hz");
    recorder.stop();
}

// With monitoring the removal reaches the owner as the default's change;
// without, through the capture's own loss. Either way exactly once.
TEST_F(PulseRecorderTest, RemovedSourceMidRecordingIsReported)
{
    for (const bool monitoring : {true, false}) {
        SCOPED_TRACE(monitoring ? "monitoring" : "not monitoring");
        addPipeSource("gone", 48000, 2);
        const QString module = lastModule();
        setDefault("gone");
        AudioRecorder recorder(pulseBackend());
        int changes = 0;
        recorder.onInputDeviceChanged = [&] { ++changes; };
        if (monitoring)
            recorder.startDeviceChangeMonitoring();
        ASSERT_EQ(recorder.start(), std::nullopt);

        pactl({"unload-module", module});
        forgetModule(module);
        EXPECT_TRUE(test::waitUntil([&] { return changes >= 1; }, 3000));
        test::waitUntil([] { return false; }, 300);
        EXPECT_EQ(changes, 1) << "one report for one removal";
        EXPECT_TRUE(recorder.stop().empty());
    }
}

TEST_F(PulseRecorderTest, SuspendedSourceMidRecordingIsReported)
{
    addPipeSource("sleepy", 16000, 1);
    setDefault("sleepy");
    AudioRecorder recorder(pulseBackend());
    int changes = 0;
    recorder.onInputDeviceChanged = [&] { ++changes; };
    recorder.startDeviceChangeMonitoring();
    ASSERT_EQ(recorder.start(), std::nullopt);
    pactl({"suspend-source", "sleepy", "1"});
    EXPECT_TRUE(test::waitUntil([&] { return changes == 1; }, 3000));
    recorder.stop();
    pactl({"suspend-source", "sleepy", "0"});
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(changes, 1);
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
