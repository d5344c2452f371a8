#pragma once

#include <QList>
#include <QString>

#include <cstddef>

namespace sayvane {

// The fastest settings this computer allows for the local engine: how many
// threads it computes with and how large an encoder window a request asks for.
class EngineTuning final {
public:
    // More threads than this make the engine slower, not faster, under load.
    static constexpr int kMaxAutomaticThreads = 8;
    // The encoder works on 1500 frames for 30 s of audio, 50 a second.
    static constexpr int kFramesPerSecond = 50;
    static constexpr int kFullAudioContext = 1500;
    // About 10 s: smaller windows are known to make stock models loop.
    static constexpr int kMinAudioContext = 512;
    static constexpr int kAudioContextMarginSeconds = 2;

    // Physical cores of the online processors (hyper-threads counted once),
    // read from `sysCpuDir` (/sys/devices/system/cpu), of those in `allowed`
    // (all when empty); the logical count when the topology cannot be read.
    static int physicalCores(const QString& sysCpuDir = QStringLiteral("/sys/devices/system/cpu"),
                             const QList<int>& allowed = allowedProcessors());
    // The processors this process may run on (its affinity, which a cpuset
    // or taskset narrows); empty when that cannot be told. Threads beyond
    // them only wait for each other.
    static QList<int> allowedProcessors();
    // The "Engine threads" setting made a count: 0 (Automatic) is the number
    // of physical cores, at most kMaxAutomaticThreads; any other value is used
    // as it stands.
    static int threads(qint64 setting, int physicalCores);
    // The encoder window for a recording of `sampleCount` samples at 16 kHz:
    // its length plus the margin, at least kMinAudioContext and at most the
    // whole window.
    static int audioContext(size_t sampleCount);
};

}  // namespace sayvane
