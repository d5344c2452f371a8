#include "app/HistoryStore.h"

#include "config/ConfigStore.h"
#include "config/Log.h"
#include "config/PrivateFile.h"
#include "core/Clock.h"
#include "core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sayvane {

namespace {

// A history larger than this is not read (it would be far beyond any limit).
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// An open descriptor of the regular file at `path`, never through a link,
// and owner-only; -1 when it is something else or cannot be opened.
int openPrivate(const QString& path, int flags)
{
    const int fd = ::open(encoded(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    if ((info.st_mode & 0777) != 0600)
        ::fchmod(fd, 0600);
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

QByteArray lineOf(const HistoryEntry& entry)
{
    QJsonObject object{
        {QStringLiteral("id"), entry.id},
        {QStringLiteral("time"), entry.time.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("text"), entry.text},
        {QStringLiteral("engineText"), entry.engineText},
        {QStringLiteral("engine"), entry.engine},
        {QStringLiteral("seconds"), entry.seconds},
    };
    if (!entry.application.isEmpty())
        object.insert(QStringLiteral("application"), entry.application);
    if (!entry.recordingId.isEmpty())
        object.insert(QStringLiteral("recording"), entry.recordingId);
    if (!entry.alternatives.isEmpty()) {
        QJsonArray alternatives;
        for (const HistoryAlternative& alternative : entry.alternatives)
            alternatives.append(QJsonObject{
                {QStringLiteral("time"), alternative.time.toUTC().toString(Qt::ISODateWithMs)},
                {QStringLiteral("text"), alternative.text},
                {QStringLiteral("engine"), alternative.engine},
            });
        object.insert(QStringLiteral("alternatives"), alternatives);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<HistoryEntry> entryOf(const QByteArray& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    HistoryEntry entry;
    entry.id = object.value(QStringLiteral("id")).toString();
    entry.time = QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    if (!object.value(QStringLiteral("text")).isString() || entry.id.isEmpty() || !entry.time.isValid())
        return std::nullopt;
    entry.time = entry.time.toLocalTime();
    entry.text = object.value(QStringLiteral("text")).toString();
    entry.engineText = object.value(QStringLiteral("engineText")).toString();
    entry.application = object.value(QStringLiteral("application")).toString();
    entry.engine = object.value(QStringLiteral("engine")).toString();
    entry.seconds = object.value(QStringLiteral("seconds")).toDouble();
    entry.recordingId = object.value(QStringLiteral("recording")).toString();
    // An alternative that cannot be read costs only itself.
    for (const QJsonValue& value : object.value(QStringLiteral("alternatives")).toArray()) {
        const QJsonObject alternative = value.toObject();
        if (!alternative.value(QStringLiteral("text")).isString())
            continue;
        entry.alternatives.append(HistoryAlternative{
            QDateTime::fromString(alternative.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs)
                .toLocalTime(),
            alternative.value(QStringLiteral("text")).toString(),
            alternative.value(QStringLiteral("engine")).toString(),
        });
    }
    return entry;
}

}  // namespace

HistoryStore::HistoryStore(ConfigStore& store, Clock& clock, QString file, QObject* parent)
    : QObject(parent), m_store(store), m_clock(clock), m_file(file.isEmpty() ? defaultFile() : std::move(file))
{}

HistoryStore::~HistoryStore() = default;

QString HistoryStore::defaultFile() { return QDir(Paths::logDir()).filePath(QStringLiteral("history.jsonl")); }

void HistoryStore::start()
{
    prune();
    m_pruneTimer = m_clock.createTimer();
    m_pruneTimer->setCallback([this] { prune(); });
    m_pruneTimer->start(std::chrono::milliseconds(kPruneIntervalMs));
}

bool HistoryStore::makeFolder() const
{
    const QString folder = QFileInfo(m_file).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    // Owner-only, but only our own real folder is changed.
    struct stat info {};
    if (::lstat(encoded(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 0777) != 0700)
        ::chmod(encoded(folder).constData(), 0700);
    return true;
}

bool HistoryStore::exists() const
{
    struct stat info {};
    return ::lstat(encoded(m_file).constData(), &info) == 0;
}

void HistoryStore::record(HistoryEntry entry)
{
    if (!m_store.config().keepHistory)
        return;
    if (entry.id.isEmpty())
        entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!entry.time.isValid())
        entry.time = m_clock.now();
    if (!makeFolder()) {
        Log::log(QStringLiteral("history: could not write the entry — cannot use the folder of ") + m_file);
        return;
    }
    const int fd = openPrivate(m_file, O_RDWR | O_APPEND | O_CREAT);
    if (fd < 0) {
        Log::log(QStringLiteral("history: could not write the entry — ") + QString::fromLocal8Bit(::strerror(errno)));
        return;
    }
    QByteArray bytes = lineOf(entry);
    // A last line a crash cut short gets its line feed, so that the new
    // entry stands on a line of its own.
    struct stat info {};
    char last = '\n';
    if (::fstat(fd, &info) == 0 && info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
        bytes.prepend('\n');
    const bool written = PrivateFile::writeAll(fd, bytes);
    ::close(fd);
    if (!written)
        Log::log(QStringLiteral("history: could not write the entry — ") + QString::fromLocal8Bit(::strerror(errno)));
    emit changed();
}

QList<HistoryEntry> HistoryStore::readOldestFirst(int* skipped) const
{
    QList<HistoryEntry> entries;
    const int fd = openPrivate(m_file, O_RDONLY);
    if (fd < 0)
        return entries;
    QFile file;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size > kMaxFileBytes
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (info.st_size > kMaxFileBytes)
            Log::log(QStringLiteral("history: %1 is too large to read").arg(m_file));
        ::close(fd);
        return entries;
    }
    const QByteArray all = file.readAll();
    int number = 0;
    for (const QByteArray& line : all.split('\n')) {
        ++number;
        if (line.trimmed().isEmpty())
            continue;
        if (std::optional<HistoryEntry> entry = entryOf(line))
            entries.append(std::move(*entry));
        else {
            Log::log(QStringLiteral("history: skipped line %1 of %2, which cannot be read").arg(number).arg(m_file));
            if (skipped)
                ++*skipped;
        }
    }
    return entries;
}

QList<HistoryEntry> HistoryStore::entries() const
{
    QList<HistoryEntry> entries = readOldestFirst();
    std::reverse(entries.begin(), entries.end());
    return entries;
}

bool HistoryStore::rewrite(const QList<HistoryEntry>& oldestFirst)
{
    if (!makeFolder())
        return false;
    QByteArray bytes;
    for (const HistoryEntry& entry : oldestFirst)
        bytes += lineOf(entry);
    // Written whole beside the file and moved over it in one rename.
    const QString temporary = m_file + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const int fd = ::open(encoded(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::log(QStringLiteral("history: could not rewrite ") + m_file + QStringLiteral(" — ")
                 + QString::fromLocal8Bit(::strerror(errno)));
        return false;
    }
    const bool written = ::fchmod(fd, 0600) == 0 && PrivateFile::writeAll(fd, bytes) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(encoded(temporary).constData(), encoded(m_file).constData()) != 0) {
        Log::log(QStringLiteral("history: could not rewrite ") + m_file + QStringLiteral(" — ")
                 + QString::fromLocal8Bit(::strerror(errno)));
        ::unlink(encoded(temporary).constData());
        return false;
    }
    return true;
}

bool HistoryStore::addAlternative(const QString& id, const HistoryAlternative& alternative)
{
    if (id.isEmpty() || !exists())
        return false;
    QList<HistoryEntry> all = readOldestFirst();
    const auto it = std::find_if(all.begin(), all.end(), [&id](const HistoryEntry& entry) { return entry.id == id; });
    if (it == all.end())
        return false;
    it->alternatives.append(alternative);
    if (!rewrite(all))
        return false;
    emit changed();
    return true;
}

void HistoryStore::remove(const QSet<QString>& ids)
{
    if (ids.isEmpty() || !exists())
        return;
    QList<HistoryEntry> kept = readOldestFirst();
    const qsizetype before = kept.size();
    kept.removeIf([&ids](const HistoryEntry& entry) { return ids.contains(entry.id); });
    if (kept.size() != before && rewrite(kept))
        emit changed();
}

void HistoryStore::clear()
{
    if (!exists())
        return;
    if (::unlink(encoded(m_file).constData()) != 0)
        Log::log(QStringLiteral("history: could not delete ") + m_file + QStringLiteral(" — ")
                 + QString::fromLocal8Bit(::strerror(errno)));
    else
        Log::log(QStringLiteral("history: deleted ") + m_file);
    emit changed();
}

void HistoryStore::prune()
{
    if (!exists())
        return;
    const Config& config = m_store.config();
    int skipped = 0;
    const QList<HistoryEntry> all = readOldestFirst(&skipped);
    const QDateTime oldest = m_clock.now().addDays(-config.historyMaxDays);
    QList<HistoryEntry> kept;
    for (const HistoryEntry& entry : all)
        if (entry.time >= oldest)
            kept.append(entry);
    if (kept.size() > config.historyMaxEntries)
        kept.remove(0, kept.size() - config.historyMaxEntries);
    // A file with unreadable lines is written again without them, too.
    if (kept.size() == all.size() && skipped == 0)
        return;
    if (rewrite(kept)) {
        if (kept.size() != all.size())
            Log::log(QStringLiteral("history: removed %1 entries beyond the limits").arg(all.size() - kept.size()));
        emit changed();
    }
}

}  // namespace sayvane
