#include "app/RecordingStore.h"

#include "audio/AudioFormat.h"
#include "audio/WavEncoder.h"
#include "config/Log.h"
#include "core/Clock.h"
#include "core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace sayvane {

namespace {

const QString kPrefix = QStringLiteral("recording-");
const QString kSuffix = QStringLiteral(".wav");
const QString kTimeFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");
// The files hold 16-bit samples (WavEncoder).
constexpr double kBytesPerSecond = kTargetSampleRate * 2;
constexpr qint64 kHeaderBytes = 44;

// The time in a name "recording-<UTC time>[-n].wav", or nothing for a file
// that is not one of ours.
std::optional<QDateTime> timeOf(const QString& name)
{
    if (!name.startsWith(kPrefix) || !name.endsWith(kSuffix))
        return std::nullopt;
    const QString stamp = name.mid(kPrefix.size(), kTimeFormat.size());
    QDateTime time = QDateTime::fromString(stamp, kTimeFormat);
    if (!time.isValid())
        return std::nullopt;
    time.setTimeSpec(Qt::UTC);
    return time.toLocalTime();
}

// A file QSaveFile was writing when the program ended: a recording's name
// and a dot with six random letters or digits after it.
bool isPartialWrite(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() && timeOf(match.captured(1)).has_value();
}

}  // namespace

RecordingStore::RecordingStore(Clock& clock, QString folder, int limit)
    : m_clock(clock), m_folder(folder.isEmpty() ? Paths::recordingsDir() : std::move(folder)), m_limit(limit)
{
}

QString RecordingStore::pathOf(const QString& id) const
{
    // Only names of our own form, so an id can never point elsewhere.
    if (!timeOf(id) || id.contains(QLatin1Char('/')))
        return {};
    return QDir(m_folder).filePath(id);
}

std::optional<RecordingStore::Entry> RecordingStore::keep(const AudioClip& clip,
                                                          const QSet<QString>& inFlight)
{
    const std::vector<float>& samples = clip.samples();
    if (std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; }))
        return std::nullopt;
    if (!QDir().mkpath(m_folder)) {
        Log::log(QStringLiteral("dictation: could not keep the recording — cannot make ") + m_folder);
        return std::nullopt;
    }
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QDateTime now = m_clock.now();
    const QString base = kPrefix + now.toUTC().toString(kTimeFormat);
    QString id = base + kSuffix;
    for (int n = 2; QFileInfo::exists(QDir(m_folder).filePath(id)); ++n)
        id = base + QStringLiteral("-%1").arg(n) + kSuffix;

    // Written beside its place and moved there whole; owner-only before any
    // sound is in it.
    QSaveFile file(QDir(m_folder).filePath(id));
    const bool written = file.open(QIODevice::WriteOnly)
                         && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                         && file.write(clip.wav()) >= 0 && file.commit();
    if (!written) {
        Log::log(QStringLiteral("dictation: could not keep the recording — ") + file.errorString());
        file.cancelWriting();
        return std::nullopt;
    }

    // The oldest beyond the limit go, skipping those whose text is still to
    // come: a failure then still finds its recording for the Retry.
    const QList<Entry> all = entries();
    qsizetype excess = all.size() - m_limit;
    for (qsizetype i = all.size() - 1; i >= 0 && excess > 0; --i) {
        if (all[i].id == id || inFlight.contains(all[i].id))
            continue;
        remove(all[i].id);
        --excess;
        Log::log(QStringLiteral("dictation: removed the oldest kept recording %1 (at most %2 are kept)")
                     .arg(all[i].id)
                     .arg(m_limit));
    }
    if (excess > 0)
        Log::log(QStringLiteral("dictation: keeping %1 recordings, more than %2, until those being transcribed "
                                "are delivered")
                     .arg(all.size())
                     .arg(m_limit));
    return Entry{id, now.toLocalTime(), clip.seconds()};
}

std::optional<std::vector<float>> RecordingStore::load(const QString& id) const
{
    const QString path = pathOf(id);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return WavEncoder::samplesOf(file.readAll());
}

void RecordingStore::remove(const QString& id)
{
    const QString path = pathOf(id);
    if (!path.isEmpty())
        QFile::remove(path);
}

QList<RecordingStore::Entry> RecordingStore::entries() const
{
    QList<Entry> list;
    const QFileInfoList files = QDir(m_folder).entryInfoList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files);
    for (const QFileInfo& info : files) {
        if (const std::optional<QDateTime> time = timeOf(info.fileName())) {
            const double seconds = double(std::max<qint64>(0, info.size() - kHeaderBytes)) / kBytesPerSecond;
            list.append(Entry{info.fileName(), *time, seconds});
        }
    }
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
        // Names of the same millisecond end "-2", "-3", ...: the later one is longer or larger.
        if (a.recordedAt != b.recordedAt)
            return a.recordedAt > b.recordedAt;
        return a.id.size() != b.id.size() ? a.id.size() > b.id.size() : a.id > b.id;
    });
    return list;
}

int RecordingStore::removePartialWrites()
{
    int removed = 0;
    const QFileInfoList files =
        QDir(m_folder).entryInfoList({kPrefix + QLatin1Char('*') + kSuffix + QStringLiteral(".*")}, QDir::Files);
    for (const QFileInfo& info : files) {
        if (isPartialWrite(info.fileName()) && QFile::remove(info.filePath()))
            ++removed;
    }
    if (removed > 0)
        Log::log(QStringLiteral("dictation: removed %1 partly written recording(s) left by a crash").arg(removed));
    return removed;
}

}  // namespace sayvane
