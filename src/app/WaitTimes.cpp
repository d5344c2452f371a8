#include "app/WaitTimes.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace sayvane {

namespace {

const QString kPrefix = QStringLiteral("waited: release to text ");
// The end of a long log is enough for the last few dictations.
constexpr qint64 kTailBytes = 256 * 1024;

}  // namespace

QString WaitTimes::logLine(const Entry& entry)
{
    QString line = kPrefix + QString::number(entry.releaseToTextMs) + QStringLiteral(" ms");
    if (entry.engineMs)
        line += QStringLiteral(" (engine %1 ms, Sayvane %2 ms)").arg(*entry.engineMs).arg(entry.ownMs());
    return line;
}

QList<WaitTimes::Entry> WaitTimes::fromLog(const QString& logText, int count)
{
    static const QRegularExpression line(QStringLiteral("waited: release to text (\\d+) ms"
                                                        "(?: \\(engine (\\d+) ms, Sayvane \\d+ ms\\))?$"),
                                         QRegularExpression::MultilineOption);
    QList<Entry> entries;
    for (auto it = line.globalMatch(logText); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        Entry entry;
        entry.releaseToTextMs = match.captured(1).toLongLong();
        if (match.hasCaptured(2) && !match.captured(2).isEmpty())
            entry.engineMs = match.captured(2).toLongLong();
        entries.append(entry);
    }
    return count >= 0 && entries.size() > count ? entries.mid(entries.size() - count) : entries;
}

QList<WaitTimes::Entry> WaitTimes::fromLogFile(const QString& path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > kTailBytes)
        file.seek(file.size() - kTailBytes);
    return fromLog(QString::fromUtf8(file.readAll()), count);
}

QString WaitTimes::checkLine(const QList<Entry>& entries)
{
    if (entries.isEmpty())
        return QStringLiteral("waited: ") + tr("no dictation logged yet");
    QStringList each;
    for (const Entry& e : entries) {
        each << (e.engineMs
                     ? tr("%1 ms (engine %2 ms, Sayvane %3 ms)").arg(e.releaseToTextMs).arg(*e.engineMs).arg(e.ownMs())
                     : tr("%1 ms").arg(e.releaseToTextMs));
    }
    const int count = static_cast<int>(entries.size());
    return QStringLiteral("waited: ") + tr("release to text, last %n dictation(s): ", nullptr, count)
        + each.join(QStringLiteral("; "));
}

}  // namespace sayvane
