#include "app/RecordingStore.h"

#include "audio/AudioFormat.h"
#include "audio/WavEncoder.h"
#include "config/ConfigFile.h"
#include "config/Log.h"
#include "config/PrivateFile.h"
#include "core/Clock.h"
#include "core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace sayvane {

namespace {

const QString kPrefix = QStringLiteral("recording-");
const QString kSuffix = QStringLiteral(".wav");
const QString kTimeFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");
// The files hold 16-bit samples (WavEncoder).
constexpr double kBytesPerSecond = kTargetSampleRate * 2;
constexpr qint64 kHeaderBytes = 44;
// No dictation lasts beyond a day: a larger file is not a recording of ours.
constexpr qint64 kMaxFileBytes = kHeaderBytes + qint64(24 * 3600 * kBytesPerSecond);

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

bool isRegularFile(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

RecordingStore::RecordingStore(Clock& clock, QString folder, qint64 lowSpaceBytes)
    : m_clock(clock), m_folder(folder.isEmpty() ? Paths::recordingsDir() : std::move(folder)),
      m_lowSpaceBytes(lowSpaceBytes)
{}

std::optional<qint64> RecordingStore::lowFreeSpace() const
{
    // The folder may not be there yet: its nearest existing parent tells.
    QString existing = m_folder;
    while (!QFileInfo(existing).isDir() && existing.size() > 1)
        existing = QFileInfo(existing).absolutePath();
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(existing).constData(), &info) != 0)
        return std::nullopt;
    const qint64 free = qint64(info.f_bavail) * qint64(info.f_frsize);
    if (free >= m_lowSpaceBytes)
        return std::nullopt;
    return free;
}

QString RecordingStore::pathOf(const QString& id) const
{
    // Only names of our own form, so an id can never point elsewhere.
    if (!timeOf(id) || id.contains(QLatin1Char('/')))
        return {};
    return QDir(m_folder).filePath(id);
}

std::optional<RecordingStore::Entry> RecordingStore::keep(const AudioClip& clip)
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
    for (int n = 2; ConfigFile::entryExists(QDir(m_folder).filePath(id)); ++n)
        id = base + QStringLiteral("-%1").arg(n) + kSuffix;

    // Written beside its place and moved there whole; owner-only before any
    // sound is in it.
    const QString path = QDir(m_folder).filePath(id);
    if (!PrivateFile::write(path, clip.wav())) {
        Log::log(QStringLiteral("dictation: could not keep the recording — cannot write in ") + m_folder);
        return std::nullopt;
    }

    return Entry{id, now.toLocalTime(), clip.seconds(), QFileInfo(path).size()};
}

std::optional<std::vector<float>> RecordingStore::load(const QString& id) const
{
    const QString path = pathOf(id);
    if (path.isEmpty())
        return std::nullopt;
    const PrivateFile::Read file = PrivateFile::read(path, kMaxFileBytes);
    if (file.outcome == PrivateFile::Read::Outcome::unreadable)
        Log::log(QStringLiteral("dictation: the kept recording %1 was not read — %2").arg(id, file.problem));
    if (file.outcome != PrivateFile::Read::Outcome::read)
        return std::nullopt;
    return WavEncoder::samplesOf(file.bytes);
}

void RecordingStore::remove(const QString& id)
{
    const QString path = pathOf(id);
    if (!path.isEmpty())
        QFile::remove(path);
}

bool RecordingStore::contains(const QString& id) const
{
    const QString path = pathOf(id);
    return !path.isEmpty() && isRegularFile(path);
}

bool RecordingStore::moveTo(const QString& id, RecordingStore& other)
{
    const QString from = pathOf(id);
    const QString to = other.pathOf(id);
    if (from.isEmpty() || to.isEmpty() || !isRegularFile(from))
        return false;
    if (!QDir().mkpath(other.m_folder)) {
        Log::log(QStringLiteral("dictation: could not keep the recording — cannot make ") + other.m_folder);
        return false;
    }
    QFile::setPermissions(other.m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // One rename: the file is never in both places, nor in neither.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        Log::log(QStringLiteral("dictation: could not keep the recording %1 — %2")
                     .arg(id, QString::fromLocal8Bit(::strerror(errno))));
        return false;
    }
    ::chmod(QFile::encodeName(to).constData(), 0600);
    return true;
}

int RecordingStore::removeRecordedBefore(const QDateTime& cutoff)
{
    int removed = 0;
    for (const Entry& entry : entries()) {
        if (entry.recordedAt < cutoff && QFile::remove(pathOf(entry.id)))
            ++removed;
    }
    return removed;
}

QList<RecordingStore::Entry> RecordingStore::entries() const
{
    QList<Entry> list;
    // Links are not recordings of ours, whatever their name: each goes
    // (logged), and only regular files are listed.
    const QFileInfoList files = QDir(m_folder).entryInfoList({kPrefix + QLatin1Char('*') + kSuffix},
                                                             QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : files) {
        if (PrivateFile::removeLink(info.filePath()) || !isRegularFile(info.filePath()))
            continue;
        if (const std::optional<QDateTime> time = timeOf(info.fileName())) {
            const double seconds = double(std::max<qint64>(0, info.size() - kHeaderBytes)) / kBytesPerSecond;
            list.append(Entry{info.fileName(), *time, seconds, info.size()});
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
