// The recorder's own logic over the recording backend: no sound server.
#include "AudioTestSignals.h"

#include "audio/AudioRecorder.h"
#include "support/TestHome.h"
#include "support/doubles/RecordingAudioBackend.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace sayvane;

namespace {

const RecordingAudioBackend::Device kMic48Stereo{"mic48", "USB Microphone", {48000, 2, SampleType::Float32}};
const RecordingAudioBackend::Device kMic16{"mic16", "Headset", {16000, 1, SampleType::Float32}};

class AudioRecorderTest : public testing::Test {
protected:
    std::shared_ptr<RecordingAudioBackend> backend = std::make_shared<RecordingAudioBackend>();

    // 4096 frames of a constant value on every channel (16 kHz mono: the
    // samples pass through unchanged, so peaks are exact).
    bool deliverConstant(float value, const InputFormat& format = kMic16.format, std::uint32_t frames = 4096)
    {
        std::vector<float> data(std::size_t(frames) * std::size_t(format.channels), value);
        return backend->deliver({data.data(), frames, format});
    }

    // 16 kHz mono frames numbered on from the last ones delivered; they
    // arrive unchanged, so a recording shows exactly which ones it kept.
    std::uint64_t nextFrame = 0;
    bool deliverNumbered(std::uint64_t frames)
    {
        std::vector<float> data(frames);
        for (float& v : data)
            v = float(nextFrame++) / 65536.0f;
        return backend->deliver({data.data(), std::uint32_t(frames), kMic16.format});
    }
    // The frame numbers of a recording, when they run on without a gap.
    static std::optional<std::pair<std::uint64_t, std::uint64_t>> numberedRange(const std::vector<float>& samples)
    {
        if (samples.empty())
            return std::pair<std::uint64_t, std::uint64_t>{0, 0};
        const auto first = std::uint64_t(samples.front() * 65536.0f);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (samples[i] != float(first + i) / 65536.0f)
                return std::nullopt;
        }
        return std::pair{first, first + samples.size()};
    }
    using Range = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
    static Range range(std::uint64_t from, std::uint64_t to) { return std::pair{from, to}; }
};

TEST_F(AudioRecorderTest, StartsInTheDevicesOwnFormatWithFourKiloframeBuffers)
{
    AudioRecorder recorder(backend);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.currentLevel(), 0.0f);
    EXPECT_EQ(recorder.sessionPeak(), 0.0f);

    backend->setDefaultDevice(kMic48Stereo);
    EXPECT_EQ(recorder.start(), std::nullopt);
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(backend->calls(), QStringList({"createSession", "start mic48 48000 2 4096"}));

    // A second start changes nothing: same capture, samples kept.
    const auto tone = test::sineBytes(kMic48Stereo.format, 440, 0.25, 4096);
    ASSERT_TRUE(backend->deliver({tone.data(), 4096, kMic48Stereo.format}));
    const std::size_t gathered = recorder.sampleCount();
    EXPECT_GT(gathered, 0u);
    EXPECT_EQ(recorder.start(), std::nullopt);
    EXPECT_EQ(backend->calls().size(), 2);
    EXPECT_EQ(recorder.sampleCount(), gathered);

    const std::vector<float> samples = recorder.stop();
    EXPECT_GT(samples.size(), gathered) << "the resampler's delay is flushed at the end";
    EXPECT_EQ(samples.size(), 1365u) << "4096 frames at 48 kHz are 1365.3 samples at 16 kHz";
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(backend->isCapturing());
    EXPECT_EQ(backend->calls().last(), "stop");
}

TEST_F(AudioRecorderTest, LevelIsThePeakTimesThreeClippedAtOne)
{
    AudioRecorder recorder(backend);
    backend->setDefaultDevice(kMic16);
    ASSERT_EQ(recorder.start(), std::nullopt);

    const struct {
        float value;
        float level;
    } cases[] = {{0.1f, 0.3f}, {0.5f, 1.0f}, {-0.2f, 0.6f}, {1.0f / 3.0f, 1.0f}, {0.0f, 0.0f}, {-1.5f, 1.0f}};
    for (const auto& c : cases) {
        ASSERT_TRUE(deliverConstant(c.value));
        EXPECT_NEAR(recorder.currentLevel(), c.level, 1e-6f) << "peak " << c.value;
    }
    // The session peak is the largest absolute value of the whole recording.
    EXPECT_FLOAT_EQ(recorder.sessionPeak(), 1.5f);

    const std::vector<float> samples = recorder.stop();
    EXPECT_EQ(samples.size(), std::size(cases) * 4096);
    EXPECT_EQ(samples.front(), 0.1f);
    EXPECT_EQ(recorder.currentLevel(), 0.0f);
    EXPECT_FLOAT_EQ(recorder.sessionPeak(), 1.5f) << "the peak stays readable after stop()";

    // stop() without a recording: empty, and the level is left alone.
    EXPECT_TRUE(recorder.stop().empty());
    EXPECT_EQ(backend->calls().count("stop"), 1);

    // The next start empties the samples and the peak.
    ASSERT_EQ(recorder.start(), std::nullopt);
    EXPECT_EQ(recorder.sessionPeak(), 0.0f);
    EXPECT_EQ(recorder.sampleCount(), 0u);
    ASSERT_TRUE(deliverConstant(0.0f));
    EXPECT_EQ(recorder.sessionPeak(), 0.0f);
    EXPECT_EQ(recorder.currentLevel(), 0.0f);
    EXPECT_EQ(recorder.stop().size(), 4096u);
}

// finish() keeps everything captured up to the call, what is still in
// flight and the tail, and nothing after; in any buffer sizes.
TEST_F(AudioRecorderTest, FinishKeepsWhatIsInFlightAndTheTail)
{
    struct Case {
        const char* name;
        std::uint64_t inFlight;
        double tail;
        std::uint64_t kept;  // frames after the 1000 delivered before finish()
    };
    const Case cases[] = {
        {"nothing left to wait for", 0, 0.0, 0},
        {"a partial fragment still in the server", 60, 0.0, 60},
        {"a quarter-second tail", 0, 0.25, 4000},
        {"half a second of tail after what is in flight", 10, 0.5, 8010},
    };
    backend->setDefaultDevice(kMic16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRecorder recorder(backend);
        nextFrame = 0;
        ASSERT_EQ(recorder.start(), std::nullopt);
        ASSERT_TRUE(deliverNumbered(4000 - 3097));  // odd sizes, none of them a whole block
        ASSERT_TRUE(deliverNumbered(97));
        backend->setFramesInFlight(c.inFlight);
        std::optional<RecordedAudio> done;
        recorder.finish(c.tail, [&](RecordedAudio r) { done = std::move(r); });
        // Frames keep coming in 333-frame buffers until the recording ends.
        for (int i = 0; i < 40 && !done; ++i) {
            deliverNumbered(333);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(done.has_value());
        EXPECT_EQ(numberedRange(done->samples), range(0, 1000 + c.kept));
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_FALSE(backend->isCapturing());
        EXPECT_EQ(recorder.currentLevel(), 0.0f);
    }
}

TEST_F(AudioRecorderTest, TheResamplersDelayIsFlushedAtTheEnd)
{
    // 0.31 s at each rate, in 10 ms fragments: exactly 4960 samples.
    for (const double rate : {16000.0, 44100.0, 48000.0}) {
        SCOPED_TRACE(rate);
        const RecordingAudioBackend::Device mic{"mic", "Mic", {rate, 2, SampleType::Int16}};
        backend->setDefaultDevice(mic);
        AudioRecorder recorder(backend);
        ASSERT_EQ(recorder.start(), std::nullopt);
        const auto frames = std::size_t(std::llround(0.31 * rate));
        const std::size_t fragment = std::size_t(rate / 100);
        for (std::size_t at = 0; at < frames; at += fragment) {
            const std::size_t n = std::min(fragment, frames - at);
            const auto bytes = test::sineBytes(mic.format, 300, 0.5, n, at);
            ASSERT_TRUE(backend->deliver({bytes.data(), std::uint32_t(n), mic.format}));
        }
        std::optional<RecordedAudio> done;
        recorder.finish(0, [&](RecordedAudio r) { done = std::move(r); });
        ASSERT_TRUE(done.has_value()) << "nothing in flight: done before finish() returns";
        EXPECT_EQ(done->samples.size(), 4960u);
        EXPECT_NEAR(done->peak, 0.5f, 0.02f);
        EXPECT_NEAR(test::peakOf(std::span(done->samples).last(160)), 0.5f, 0.05f) << "the last 10 ms are sound";
    }
}

TEST_F(AudioRecorderTest, AFinishThatNothingAnswersEndsWithWhatItHas)
{
    backend->setDefaultDevice(kMic16);
    AudioRecorder recorder(backend);
    ASSERT_EQ(recorder.start(), std::nullopt);
    ASSERT_TRUE(deliverNumbered(500));
    // The device claims 50 more frames but never delivers them.
    backend->setFramesInFlight(50);
    std::optional<RecordedAudio> done;
    recorder.finish(0, [&](RecordedAudio r) { done = std::move(r); });
    EXPECT_TRUE(recorder.isFinishing());
    EXPECT_TRUE(test::waitUntil([&] { return done.has_value(); }, 1000));
    EXPECT_EQ(numberedRange(done->samples), range(0, 500));

    // A device lost while finishing ends the recording at once.
    done.reset();
    ASSERT_EQ(recorder.start(), std::nullopt);
    ASSERT_TRUE(deliverNumbered(300));
    recorder.finish(0.5, [&](RecordedAudio r) { done = std::move(r); });
    ASSERT_TRUE(backend->loseDevice());
    QCoreApplication::processEvents();
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->samples.size(), 300u);
}

// A press while the previous recording takes its tail: that one ends there
// and the new one goes on from the same frame, on the same capture.
TEST_F(AudioRecorderTest, ANewStartCutsTheTailWhereItBegins)
{
    backend->setDefaultDevice(kMic16);
    AudioRecorder recorder(backend);
    ASSERT_EQ(recorder.start(), std::nullopt);
    ASSERT_TRUE(deliverNumbered(100));
    std::optional<RecordedAudio> first;
    recorder.finish(0.5, [&](RecordedAudio r) { first = std::move(r); });
    ASSERT_TRUE(deliverNumbered(50));
    EXPECT_FALSE(first.has_value());
    ASSERT_EQ(recorder.start(), std::nullopt);
    ASSERT_TRUE(first.has_value()) << "the earlier recording is handed over first";
    EXPECT_EQ(numberedRange(first->samples), range(0, 150));
    EXPECT_TRUE(recorder.isRecording());
    ASSERT_TRUE(deliverNumbered(70));
    EXPECT_EQ(numberedRange(recorder.stop()), range(150, 220));
    EXPECT_EQ(backend->calls().count(QStringLiteral("createSession")), 1);
    QCoreApplication::processEvents();  // no late completion of the first one
}

TEST_F(AudioRecorderTest, AReadyMicrophoneBeginsWithTheLatestSound)
{
    backend->setDefaultDevice(kMic16);
    AudioRecorder recorder(backend);
    recorder.setKeepReady(true);
    EXPECT_TRUE(backend->isCapturing()) << "open before any recording";
    EXPECT_FALSE(recorder.isRecording());
    ASSERT_TRUE(deliverNumbered(8000));  // half a second before the press
    EXPECT_EQ(recorder.currentLevel(), 0.0f);

    ASSERT_EQ(recorder.start(), std::nullopt);
    ASSERT_TRUE(deliverNumbered(1600));
    // 0.3 s from before the press, then what came after it.
    EXPECT_EQ(numberedRange(recorder.stop()), range(3200, 9600));
    EXPECT_TRUE(backend->isCapturing()) << "stays open after the recording";

    // The next one begins after the previous one's end, however recent.
    ASSERT_TRUE(deliverNumbered(100));
    ASSERT_EQ(recorder.start(), std::nullopt);
    ASSERT_TRUE(deliverNumbered(10));
    std::optional<RecordedAudio> done;
    recorder.finish(0, [&](RecordedAudio r) { done = std::move(r); });
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(numberedRange(done->samples), range(9600, 9710));
    EXPECT_EQ(backend->calls().count(QStringLiteral("createSession")), 1) << "one capture throughout";

    // It follows the default device, and closes when turned off.
    recorder.startDeviceChangeMonitoring();
    backend->setDefaultDevice(kMic48Stereo);
    EXPECT_TRUE(test::waitUntil([&] { return backend->calls().contains("start mic48 48000 2 4096"); }, 1000));
    EXPECT_TRUE(backend->isCapturing());
    recorder.setKeepReady(false);
    EXPECT_FALSE(backend->isCapturing());
    EXPECT_FALSE(recorder.captureIsOpen());
}

TEST_F(AudioRecorderTest, AReadyMicrophoneThatIsLostOpensAgain)
{
    backend->setDefaultDevice(kMic16);
    AudioRecorder recorder(backend);
    recorder.setKeepReady(true);
    ASSERT_TRUE(backend->isCapturing());
    int changes = 0;
    recorder.onInputDeviceChanged = [&] { ++changes; };
    ASSERT_TRUE(backend->loseDevice());  // e.g. the sound server restarted
    EXPECT_TRUE(test::waitUntil([&] { return !recorder.captureIsOpen(); }, 500));
    EXPECT_TRUE(test::waitUntil([&] { return backend->isCapturing(); }, 1500));
    EXPECT_EQ(backend->calls().count(QStringLiteral("createSession")), 2);
    EXPECT_EQ(changes, 0) << "no recording was running";
}

TEST_F(AudioRecorderTest, StartFailures)
{
    AudioRecorder recorder(backend);
    // No input device: error 1, nothing started, samples and peak reset.
    backend->setDefaultDevice(kMic16);
    ASSERT_EQ(recorder.start(), std::nullopt);
    ASSERT_TRUE(deliverConstant(0.4f));
    recorder.stop();
    backend->setDefaultDevice(std::nullopt);
    backend->clearCalls();
    const std::optional<Error> noDevice = recorder.start();
    ASSERT_TRUE(noDevice.has_value());
    EXPECT_EQ(noDevice->domain, "Sayvane");
    EXPECT_EQ(noDevice->code, 1);
    EXPECT_EQ(noDevice->localizedDescription(), "No audio input device available.");
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.sessionPeak(), 0.0f);
    EXPECT_EQ(recorder.sampleCount(), 0u);
    EXPECT_EQ(backend->calls(), QStringList({"createSession"}));

    // The platform's error is passed on unchanged.
    backend->setDefaultDevice(kMic48Stereo);
    const Error platform{"PulseAudio", 3, "Access denied"};
    backend->setStartError(platform);
    EXPECT_EQ(recorder.start(), std::optional(platform));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(recorder.stop().empty());

    backend->setStartError(std::nullopt);
    EXPECT_EQ(recorder.start(), std::nullopt);
    EXPECT_TRUE(recorder.isRecording());
}

TEST_F(AudioRecorderTest, FormatWithoutConverterRecordsNothing)
{
    AudioRecorder recorder(backend);
    // A device the converter cannot read: the recording runs, every buffer is dropped.
    backend->setDefaultDevice(RecordingAudioBackend::Device{"odd", "Odd", {48000, 0, SampleType::Float32}});
    ASSERT_EQ(recorder.start(), std::nullopt);
    const float data[4] = {0.9f, 0.9f, 0.9f, 0.9f};
    EXPECT_TRUE(backend->deliver({data, 4, {48000, 0, SampleType::Float32}}));
    EXPECT_EQ(recorder.currentLevel(), 0.0f);
    EXPECT_TRUE(recorder.stop().empty());
}

TEST_F(AudioRecorderTest, BuffersFromTheCaptureThreadLandInOrder)
{
    AudioRecorder recorder(backend);
    backend->setDefaultDevice(kMic16);
    ASSERT_EQ(recorder.start(), std::nullopt);
    std::thread capture([&] {
        for (int i = 0; i < 50; ++i) {
            std::vector<float> data(4096, float(i) / 100.0f);
            backend->deliver({data.data(), 4096, kMic16.format});
        }
    });
    capture.join();
    const std::vector<float> samples = recorder.stop();
    ASSERT_EQ(samples.size(), 50u * 4096u);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(samples[std::size_t(i) * 4096], float(i) / 100.0f);
    EXPECT_FLOAT_EQ(recorder.sessionPeak(), 0.49f);
}

TEST_F(AudioRecorderTest, DeviceChangesArriveOnTheMainThreadOncePerChange)
{
    AudioRecorder recorder(backend);
    int calls = 0;
    bool onMain = true;
    recorder.onInputDeviceChanged = [&] {
        ++calls;
        onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
    };
    backend->setDefaultDevice(kMic16);  // before monitoring: not reported
    recorder.startDeviceChangeMonitoring();
    std::thread other([&] {
        backend->setDefaultDevice(kMic48Stereo);
        backend->setDefaultDevice(kMic48Stereo);  // same device: no change
        backend->setDefaultDevice(std::nullopt);
    });
    other.join();
    EXPECT_EQ(calls, 0) << "delivered asynchronously";
    EXPECT_TRUE(test::waitUntil([&] { return calls == 2; }, 2000));
    EXPECT_TRUE(onMain);

    // The next start records from the new default.
    backend->setDefaultDevice(kMic48Stereo);
    EXPECT_TRUE(test::waitUntil([&] { return calls == 3; }, 2000));
    ASSERT_EQ(recorder.start(), std::nullopt);
    EXPECT_TRUE(backend->calls().contains("start mic48 48000 2 4096"));
}

// A recording whose device goes away keeps what it had: the loss is said
// once, finish() hands the recording over at once, and the next recording
// gets a fresh capture.
TEST_F(AudioRecorderTest, ALostDeviceEndsTheRecordingWithWhatItHad)
{
    AudioRecorder recorder(backend);
    int lost = 0, changes = 0;
    QStringList order;
    recorder.onCaptureLost = [&] {
        ++lost;
        order << "lost";
    };
    recorder.onInputDeviceChanged = [&] {
        ++changes;
        order << "changed";
    };
    backend->setDefaultDevice(kMic16);
    ASSERT_EQ(recorder.start(), std::nullopt);
    ASSERT_TRUE(deliverNumbered(700));

    // Without monitoring: the capture itself says so (twice, from its thread).
    std::thread capture([&] {
        backend->loseDevice();
        backend->loseDevice();
    });
    capture.join();
    EXPECT_TRUE(test::waitUntil([&] { return lost == 1; }, 2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(lost, 1) << "one report per recording";
    EXPECT_EQ(changes, 0) << "not a change of the default";
    EXPECT_TRUE(recorder.isRecording()) << "the owner decides when it ends";
    std::optional<RecordedAudio> done;
    recorder.finish(0.5, [&](RecordedAudio r) { done = std::move(r); });
    ASSERT_TRUE(done.has_value()) << "nothing more to wait for";
    EXPECT_EQ(numberedRange(done->samples), range(0, 700));

    // With monitoring, the watch may hear of the default's move before the
    // capture hears of its loss: the loss comes first all the same.
    recorder.startDeviceChangeMonitoring();
    lost = changes = 0;
    order.clear();
    ASSERT_EQ(recorder.start(), std::nullopt);
    EXPECT_EQ(backend->calls().count(QStringLiteral("createSession")), 2) << "a fresh capture";
    ASSERT_TRUE(deliverNumbered(300));
    backend->setDefaultDevice(kMic48Stereo);
    backend->loseDevice();
    EXPECT_TRUE(test::waitUntil([&] { return changes == 1; }, 2000));
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(order, QStringList({"lost", "changed"}));
    EXPECT_EQ(numberedRange(recorder.stop()), range(700, 1000));

    // A new default while the recording's own device stays is a change only.
    lost = changes = 0;
    ASSERT_EQ(recorder.start(), std::nullopt);
    backend->setDefaultDevice(kMic16);
    EXPECT_TRUE(test::waitUntil([&] { return changes == 1; }, 2000));
    EXPECT_EQ(lost, 0);
    recorder.stop();

    // A loss reported after stop() is ignored.
    ASSERT_EQ(recorder.start(), std::nullopt);
    backend->loseDevice();
    recorder.stop();
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(lost, 0);
}

TEST_F(AudioRecorderTest, RecorderGoneBeforeQueuedNotificationsRun)
{
    int calls = 0;
    {
        AudioRecorder recorder(backend);
        recorder.onInputDeviceChanged = [&] { ++calls; };
        recorder.startDeviceChangeMonitoring();
        backend->setDefaultDevice(kMic16);
    }
    backend->setDefaultDevice(kMic48Stereo);  // the watch ended with the recorder
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(backend->calls().count("unwatch"), 1);
}

TEST_F(AudioRecorderTest, DefaultInputDeviceNameComesFromTheBackend)
{
    AudioRecorder recorder(backend);
    EXPECT_EQ(recorder.defaultInputDeviceName(), std::nullopt);
    backend->setDefaultDevice(kMic48Stereo);
    EXPECT_EQ(recorder.defaultInputDeviceName(), std::optional<QString>("USB Microphone"));
}

}  // namespace
