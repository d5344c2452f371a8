#include "transcription/FlashAttentionTrials.h"

#include "core/Paths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace sayvane {

namespace {

const QString kGroup = QStringLiteral("flashAttention");

QSettings open() { return QSettings(Paths::defaultsFile(), QSettings::IniFormat); }

QString entry(const QString& key, bool on) { return key + (on ? QStringLiteral("/on") : QStringLiteral("/off")); }

// "model name" of the first processor and the number of processors listed.
QString processor(const QString& cpuInfo)
{
    QFile file(cpuInfo);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString model;
    int count = 0;
    // The file is small; a cap keeps a strange one from costing anything.
    const QList<QByteArray> lines = file.read(1 << 20).split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("processor"))
            ++count;
        else if (model.isEmpty() && line.startsWith("model name"))
            model = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
    }
    return model + QLatin1Char('/') + QString::number(count);
}

}  // namespace

QString FlashAttentionTrials::keyFor(const QString& executable, const QString& modelPath, int threads,
                                     const QString& cpuInfo)
{
    const QFileInfo server(executable);
    const QString facts = server.absoluteFilePath() + QLatin1Char('\n') + QString::number(server.size())
        + QLatin1Char('\n') + QString::number(server.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n')
        + processor(cpuInfo) + QLatin1Char('\n') + QFileInfo(modelPath).fileName() + QLatin1Char('\n')
        + QString::number(threads);
    // A digest: the facts hold paths, which make poor settings keys.
    return QString::fromLatin1(QCryptographicHash::hash(facts.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

void FlashAttentionTrials::record(const QString& key, bool on, qint64 ms)
{
    if (key.isEmpty() || ms < 0)
        return;
    QDir().mkpath(Paths::logDir());
    QSettings settings = open();
    settings.beginGroup(kGroup);
    settings.setValue(entry(key, on), ms);
    settings.endGroup();
    settings.sync();
}

std::optional<qint64> FlashAttentionTrials::measured(const QString& key, bool on)
{
    QSettings settings = open();
    settings.beginGroup(kGroup);
    bool ok = false;
    const qint64 ms = settings.value(entry(key, on)).toLongLong(&ok);
    if (!ok || ms < 0)
        return std::nullopt;
    return ms;
}

bool FlashAttentionTrials::setting(const QString& key)
{
    const std::optional<qint64> on = measured(key, true);
    const std::optional<qint64> off = measured(key, false);
    if (on && off)
        return *on < *off;
    return on.has_value();
}

std::optional<bool> FlashAttentionTrials::untried(const QString& key)
{
    const bool on = measured(key, true).has_value();
    const bool off = measured(key, false).has_value();
    if (on == off)
        return std::nullopt;
    return !on;
}

}  // namespace sayvane
