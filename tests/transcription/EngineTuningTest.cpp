// The engine's settings for this computer and what it learns from a
// server's --help.
#include "transcription/EngineTuning.h"
#include "support/TestFiles.h"
#include "transcription/EngineDevice.h"
#include "transcription/FlashAttentionTrials.h"
#include "transcription/WhisperServerFeatures.h"

#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

TEST(EngineTuning, ThreadsArePhysicalCoresUpToEightUnlessChosen)
{
    struct Case {
        qint64 setting;
        int cores;
        int expected;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{0, 4, 4}, Case{0, 8, 8}, Case{0, 15, 8}, Case{0, 64, 8}, Case{0, 0, 1},
                          Case{3, 15, 3}, Case{12, 4, 12}}) {
        EXPECT_EQ(EngineTuning::threads(c.setting, c.cores), c.expected) << c.setting << " " << c.cores;
    }
}

TEST(EngineTuning, PhysicalCoresCountHyperThreadsAndPackagesOnce)
{
    QTemporaryDir dir;
    // Two packages of two cores with two threads each; cpu7 is offline.
    int cpu = 0;
    for (int package = 0; package < 2; ++package) {
        for (int core = 0; core < 2; ++core) {
            for (int thread = 0; thread < 2; ++thread, ++cpu) {
                const QString base = dir.filePath(QStringLiteral("cpu%1").arg(cpu));
                ASSERT_TRUE(writeFile(base + "/topology/physical_package_id", QByteArray::number(package) + "\n"));
                ASSERT_TRUE(writeFile(base + "/topology/core_id", QByteArray::number(core) + "\n"));
                if (cpu > 0) {
                    ASSERT_TRUE(writeFile(base + "/online", cpu == 7 ? "0\n" : "1\n"));
                }
            }
        }
    }
    ASSERT_TRUE(writeFile(dir.filePath("cpufreq/policy0/core_id"), "9\n"));  // not a processor
    // cpu6 and cpu7 are the two threads of package 1's core 1: one is still online.
    EXPECT_EQ(EngineTuning::physicalCores(dir.path(), {}), 4);
    // Only the processors this process may run on count.
    EXPECT_EQ(EngineTuning::physicalCores(dir.path(), {0, 1}), 1);
    EXPECT_EQ(EngineTuning::physicalCores(dir.path(), {1, 2, 5, 7}), 3);
    ASSERT_TRUE(writeFile(dir.filePath("cpu6/online"), "0\n"));
    EXPECT_EQ(EngineTuning::physicalCores(dir.path(), {}), 3);

    // Without a topology the logical count stands in.
    QTemporaryDir empty;
    EXPECT_GE(EngineTuning::physicalCores(empty.path()), 1);
    EXPECT_FALSE(EngineTuning::allowedProcessors().isEmpty());
}

TEST(EngineTuning, AudioContextIsTheRecordingPlusTwoSecondsWithAFloor)
{
    struct Case {
        size_t samples;
        int expected;
    };
    for (const Case& c :
         {Case{0, 512}, Case{16000, 512}, Case{16000 * 8, 512}, Case{16000 * 9, 550}, Case{16000 * 9 + 1, 600},
          Case{16000 * 20, 1100}, Case{16000 * 28, 1500}, Case{16000 * 180, 1500}}) {
        EXPECT_EQ(EngineTuning::audioContext(c.samples), c.expected) << c.samples;
    }
}

// The option lines of whisper.cpp v1.9.3's --help that matter here.
const char* const kHelp193 = R"(
usage: whisper-server [options]

options:
  -h,        --help                      [default] show this help message and exit
  -t N,      --threads N                 [4      ] number of threads to use during computation
  -tr,       --translate                 [false  ] translate from source language to english
  -nt,       --no-timestamps             [false  ] do not print timestamps
  --port PORT,                           [8080   ] Port number for the server
  --request-path PATH,                   [       ] Request path for all requests
  --inference-path PATH,                 [/inference] Inference path for all requests
  -ng,       --no-gpu                    [false  ] do not use gpu
  -dev N,    --device N                  [0      ] GPU device ID (default: 0)
  -fa,       --flash-attn                [true   ] enable flash attention
  -nfa,      --no-flash-attn             [false  ] disable flash attention
  -nlp,      --no-language-probabilities [false  ] exclude language probabilities from verbose_json output
)";

// An older release: context kept unless -nc, no secret route, no -nfa or -nlp.
const char* const kHelpOld = R"(
  -t N,      --threads N         [4      ] number of threads to use during computation
  -nc,       --no-context        [false  ] do not use previous audio context
  -fa,       --flash-attn        [false  ] flash attention
  --port PORT,                   [8080   ] Port number for the server
)";

TEST(WhisperServerFeatures, FlagsAreReadFromTheHelpOfEachRelease)
{
    const WhisperServerFeatures now = WhisperServerFeatures::fromHelp(kHelp193);
    EXPECT_TRUE(now.known);
    EXPECT_TRUE(now.requestPath);
    EXPECT_TRUE(now.threads);
    EXPECT_TRUE(now.noFlashAttention);
    EXPECT_TRUE(now.noLanguageProbabilities);
    EXPECT_TRUE(now.device);
    EXPECT_TRUE(now.noGpu);
    EXPECT_FALSE(now.noContext);  // the default there; the flag is gone
    EXPECT_FALSE(now.audioContext);

    const WhisperServerFeatures old = WhisperServerFeatures::fromHelp(kHelpOld);
    EXPECT_TRUE(old.known);
    EXPECT_TRUE(old.noContext);
    EXPECT_TRUE(old.threads);
    EXPECT_FALSE(old.requestPath);
    EXPECT_FALSE(old.noFlashAttention);
    EXPECT_FALSE(old.noLanguageProbabilities);

    // A flag's name inside another flag or inside a description is not the flag.
    const WhisperServerFeatures words =
        WhisperServerFeatures::fromHelp("  -tdrz, --tinydiarize  see --request-paths and -nfa2\n");
    EXPECT_FALSE(words.threads);
    EXPECT_FALSE(words.requestPath);
    EXPECT_FALSE(words.noFlashAttention);
    EXPECT_FALSE(WhisperServerFeatures::fromHelp("").known);
}

TEST(WhisperServerFeatures, AProgramThatHangsOrIsNoServerGivesNoFeatures)
{
    QTemporaryDir dir;
    const QString hangs = dir.filePath("hangs");
    ASSERT_TRUE(writeFile(hangs, "#!/bin/sh\necho '  --request-path PATH,'\nexec sleep 30\n", 0755));
    const WhisperServerFeatures f = WhisperServerFeatures::probe(hangs, std::chrono::milliseconds(300));
    EXPECT_TRUE(f.requestPath);  // what it said before the limit counts
    EXPECT_FALSE(f.known);
    EXPECT_FALSE(f.gpuBuild);
    EXPECT_EQ(WhisperServerFeatures::probe(dir.filePath("missing")), WhisperServerFeatures{});
}

}  // namespace
}  // namespace sayvane::test

namespace sayvane::test {
namespace {

TEST(EngineDevice, TheServersOwnLinesSayWhatItComputesOn)
{
    const struct {
        const char* log;
        const char* text;
        QStringList found;
    } cases[] = {
        {"whisper_backend_init_gpu: device 0: CPU (type: 0)\n"
         "whisper_backend_init_gpu: found GPU device 1: Vulkan0 (type: 1, cnt: 0)\n"
         "whisper_backend_init_gpu: found GPU device 2: Vulkan1 (type: 2, cnt: 1)\n"
         "whisper_backend_init_gpu: using Vulkan0 backend\n",
         "Vulkan0 (graphics card)",
         {"Vulkan0", "Vulkan1"}},
        {"whisper_backend_init_gpu: no GPU found\n", "Processor (CPU)", {}},
        {"whisper_init_from_file_with_params_no_state: loading model\n", "", {}},
    };
    for (const auto& c : cases) {
        const EngineDevice device = EngineDevice::fromLog(QString::fromUtf8(c.log));
        EXPECT_EQ(device.text(), QString::fromUtf8(c.text)) << c.log;
        EXPECT_EQ(device.found, c.found) << c.log;
    }
}

TEST(FlashAttentionTrials, TheFasterSettingOnceBothAreTimedAndTheOtherOneTriedFirst)
{
    struct Case {
        std::optional<qint64> on, off;
        bool setting;
        std::optional<bool> untried;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, std::nullopt},  // nothing timed: off, nothing to try yet
        {std::nullopt, 800, false, true},                   // off timed: on is tried
        {800, std::nullopt, true, false},                   // on timed: off is tried
        {500, 800, true, std::nullopt},                     // both: the faster
        {900, 800, false, std::nullopt},
        {800, 800, false, std::nullopt},  // a tie stays off
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString key = QStringLiteral("case%1").arg(n++);
        if (c.on)
            FlashAttentionTrials::record(key, true, *c.on);
        if (c.off)
            FlashAttentionTrials::record(key, false, *c.off);
        EXPECT_EQ(FlashAttentionTrials::setting(key), c.setting) << n;
        EXPECT_EQ(FlashAttentionTrials::untried(key), c.untried) << n;
        EXPECT_EQ(FlashAttentionTrials::measured(key, true), c.on) << n;
    }
}

TEST(FlashAttentionTrials, ARebuiltServerAnotherProcessorModelOrThreadCountIsTimedAfresh)
{
    QTemporaryDir dir;
    const QString server = dir.filePath("whisper-server");
    const QString cpuInfo = dir.filePath("cpuinfo");
    ASSERT_TRUE(writeFile(server, "build one"));
    ASSERT_TRUE(writeFile(cpuInfo, "processor\t: 0\nmodel name\t: AMD EPYC\nprocessor\t: 1\nmodel name\t: AMD EPYC\n"));
    const QString key = FlashAttentionTrials::keyFor(server, "/m/ggml-base.bin", 4, cpuInfo);
    EXPECT_EQ(FlashAttentionTrials::keyFor(server, "/elsewhere/ggml-base.bin", 4, cpuInfo), key);
    EXPECT_NE(FlashAttentionTrials::keyFor(server, "/m/ggml-small.bin", 4, cpuInfo), key);
    EXPECT_NE(FlashAttentionTrials::keyFor(server, "/m/ggml-base.bin", 8, cpuInfo), key);
    ASSERT_TRUE(
        writeFile(cpuInfo, "processor\t: 0\nmodel name\t: Intel Xeon\nprocessor\t: 1\nmodel name\t: Intel Xeon\n"));
    const QString otherCpu = FlashAttentionTrials::keyFor(server, "/m/ggml-base.bin", 4, cpuInfo);
    EXPECT_NE(otherCpu, key);
    ASSERT_TRUE(writeFile(server, "build two, longer"));
    EXPECT_NE(FlashAttentionTrials::keyFor(server, "/m/ggml-base.bin", 4, cpuInfo), otherCpu);
}

}  // namespace
}  // namespace sayvane::test
