// The recorder's own logic over the recording backend: no sound server.
#include "AudioTestSignals.h"

#include "audio/AudioRecorder.h"
#include "support/doubles/RecordingAudioBackend.h"
#include "support/TestHome.h"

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
    EXPECT_EQ(samples.size(), gathered);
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

TEST_F(AudioRecorderTest, LostDeviceIsReportedAsADeviceChange)
{
    AudioRecorder recorder(backend);
    int calls = 0;
    recorder.onInputDeviceChanged = [&] { ++calls; };
    backend->setDefaultDevice(kMic16);
    ASSERT_EQ(recorder.start(), std::nullopt);

    // Without monitoring: suspended or failed capture on the same default.
    std::thread capture([&] { backend->loseDevice(); backend->loseDevice(); });
    capture.join();
    EXPECT_TRUE(test::waitUntil([&] { return calls == 1; }, 2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1) << "one report per recording";
    recorder.stop();

    // With monitoring, when the default moves away from the lost device, the
    // watch reports it and the loss adds nothing.
    recorder.startDeviceChangeMonitoring();
    calls = 0;
    ASSERT_EQ(recorder.start(), std::nullopt);
    backend->setDefaultDevice(kMic48Stereo);
    backend->loseDevice();
    EXPECT_TRUE(test::waitUntil([&] { return calls == 1; }, 2000));
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(calls, 1);
    recorder.stop();

    // A loss reported after stop() is ignored.
    ASSERT_EQ(recorder.start(), std::nullopt);
    backend->loseDevice();
    recorder.stop();
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(calls, 1);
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

TEST_F(AudioRecorderTest, PermissionIsAlwaysGrantedOnTheNextLoopTurn)
{
    EXPECT_EQ(AudioRecorder::authorizationStatus(), AudioRecorder::MicrophoneAuthorization::Authorized);
    std::optional<bool> answer;
    AudioRecorder::requestPermission([&](bool granted) { answer = granted; });
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }, 1000));
    EXPECT_EQ(answer, true);
}

TEST_F(AudioRecorderTest, DefaultInputDeviceNameComesFromTheBackend)
{
    AudioRecorder recorder(backend);
    EXPECT_EQ(recorder.defaultInputDeviceName(), std::nullopt);
    backend->setDefaultDevice(kMic48Stereo);
    EXPECT_EQ(recorder.defaultInputDeviceName(), std::optional<QString>("USB Microphone"));
}

}  // namespace
