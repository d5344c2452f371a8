#include "transcription/EngineTuning.h"

#include "audio/AudioFormat.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>

#include <algorithm>

#include <sched.h>

namespace sayvane {

namespace {

QString readTrimmed(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.read(64)).trimmed();
}

}  // namespace

QList<int> EngineTuning::allowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return {};
    QList<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            allowed.append(cpu);
    }
    return allowed;
}

int EngineTuning::physicalCores(const QString& sysCpuDir, const QList<int>& allowed)
{
    const QDir dir(sysCpuDir);
    QSet<QString> cores;
    const QStringList cpus = dir.entryList({QStringLiteral("cpu[0-9]*")}, QDir::Dirs);
    for (const QString& cpu : cpus) {
        if (!allowed.isEmpty() && !allowed.contains(cpu.mid(3).toInt()))
            continue;
        // cpu0 often has no "online" file: it cannot be taken offline.
        const QString online = readTrimmed(dir.filePath(cpu + QStringLiteral("/online")));
        if (online == QLatin1String("0"))
            continue;
        const QString package = readTrimmed(dir.filePath(cpu + QStringLiteral("/topology/physical_package_id")));
        const QString core = readTrimmed(dir.filePath(cpu + QStringLiteral("/topology/core_id")));
        if (core.isEmpty())
            continue;
        cores.insert(package + QLatin1Char(':') + core);
    }
    if (!cores.isEmpty())
        return static_cast<int>(cores.size());
    return std::max(1, QThread::idealThreadCount());
}

int EngineTuning::threads(qint64 setting, int physicalCores)
{
    if (setting > 0)
        return static_cast<int>(setting);
    return std::clamp(physicalCores, 1, kMaxAutomaticThreads);
}

int EngineTuning::audioContext(size_t sampleCount)
{
    const qint64 rate = static_cast<qint64>(kTargetSampleRate);
    // Whole seconds, rounded up, then the margin.
    const qint64 seconds = (static_cast<qint64>(sampleCount) + rate - 1) / rate + kAudioContextMarginSeconds;
    const qint64 frames = seconds * kFramesPerSecond;
    return static_cast<int>(std::clamp<qint64>(frames, kMinAudioContext, kFullAudioContext));
}

}  // namespace sayvane
