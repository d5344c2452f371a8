#include "models/ModelTimings.h"

#include "core/Paths.h"
#include "models/ModelChoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace sayvane {

namespace {

const QString kGroup = QStringLiteral("modelTimings");

QSettings open() { return QSettings(Paths::defaultsFile(), QSettings::IniFormat); }

}  // namespace

void ModelTimings::record(const QString& modelPath, qint64 ms)
{
    const QString name = QFileInfo(modelPath).fileName();
    if (name.isEmpty() || ms <= 0)
        return;
    QDir().mkpath(Paths::logDir());
    QSettings settings = open();
    settings.beginGroup(kGroup);
    settings.setValue(name, ms);
    settings.endGroup();
    settings.sync();
}

std::optional<qint64> ModelTimings::forModel(const QString& fileName)
{
    const QMap<QString, qint64> times = all();
    const auto it = times.constFind(fileName);
    return it == times.cend() ? std::nullopt : std::optional<qint64>(*it);
}

QMap<QString, qint64> ModelTimings::all()
{
    QMap<QString, qint64> times;
    QSettings settings = open();
    settings.beginGroup(kGroup);
    for (const QString& key : settings.childKeys()) {
        bool ok = false;
        const qint64 ms = settings.value(key).toLongLong(&ok);
        if (ok && ms > 0)
            times.insert(key, ms);
    }
    return times;
}

ModelTimings::Suggestion ModelTimings::suggest(const QString& fileName, const QString& language,
                                               const QMap<QString, qint64>& measuredMs)
{
    const auto own = measuredMs.constFind(fileName);
    const std::optional<double> cost = ModelChoice::relativeCost(fileName);
    if (own == measuredMs.cend() || !cost)
        return {};
    const bool english = language == QLatin1String("en");
    // The catalog models for this language, by cost; of two that cost the
    // same the English-only one for English, else the smaller download.
    auto better = [english](const WhisperModel& a, const WhisperModel& b) {
        const bool aEnglish = a.fileName.contains(QStringLiteral(".en"));
        const bool bEnglish = b.fileName.contains(QStringLiteral(".en"));
        if (english && aEnglish != bEnglish)
            return aEnglish;
        return a.sizeMB < b.sizeMB;
    };
    const WhisperModel* smaller = nullptr;
    const WhisperModel* larger = nullptr;
    double smallerCost = 0.0;
    double largerCost = 0.0;
    for (const WhisperModel& model : WhisperModel::catalog()) {
        const std::optional<double> c = ModelChoice::relativeCost(model.fileName);
        if (!c || (model.fileName.contains(QStringLiteral(".en")) && !english))
            continue;
        if (*c < *cost && (!smaller || *c > smallerCost || (*c == smallerCost && better(model, *smaller)))) {
            smaller = &model;
            smallerCost = *c;
        }
        if (*c > *cost && (!larger || *c < largerCost || (*c == largerCost && better(model, *larger)))) {
            larger = &model;
            largerCost = *c;
        }
    }
    if (*own > ModelChoice::kTargetMs)
        return smaller ? Suggestion{Advice::faster, smaller} : Suggestion{};
    if (larger && double(*own) * largerCost / *cost <= double(ModelChoice::kTargetMs))
        return {Advice::moreAccurate, larger};
    return {};
}

QString ModelTimings::secondsLabel(qint64 ms)
{
    return QCoreApplication::translate("ModelTimings", "%1 s").arg(double(ms) / 1000.0, 0, 'f', 1);
}

}  // namespace sayvane
