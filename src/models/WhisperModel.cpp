#include "models/WhisperModel.h"

#include "core/ServiceSettings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace sayvane {

const QList<WhisperModel>& WhisperModel::catalog()
{
    static const QList<WhisperModel> models{
        {QStringLiteral("ggml-large-v3-turbo.bin"), QCoreApplication::translate("WhisperModel", "Large v3 Turbo"),
         QCoreApplication::translate("WhisperModel", "Best accuracy, all languages"), 1624},
        {QStringLiteral("ggml-large-v3-turbo-q5_0.bin"),
         QCoreApplication::translate("WhisperModel", "Large v3 Turbo (compact)"),
         QCoreApplication::translate("WhisperModel", "Near-best accuracy, smaller & faster to download"), 574},
        {QStringLiteral("ggml-small.bin"), QCoreApplication::translate("WhisperModel", "Small (Multilingual)"),
         QCoreApplication::translate("WhisperModel", "Good accuracy in 90+ languages, very fast"), 488},
        {QStringLiteral("ggml-small.en.bin"), QCoreApplication::translate("WhisperModel", "Small (English)"),
         QCoreApplication::translate("WhisperModel", "Good accuracy, very fast"), 488},
        {QStringLiteral("ggml-base.en.bin"), QCoreApplication::translate("WhisperModel", "Base (English)"),
         QCoreApplication::translate("WhisperModel", "Fastest, lighter accuracy"), 148},
    };
    return models;
}

const WhisperModel& WhisperModel::firstLaunchModel() { return catalog().at(1); }

const WhisperModel* WhisperModel::find(const QString& fileName)
{
    for (const WhisperModel& model : catalog()) {
        if (model.fileName == fileName)
            return &model;
    }
    return nullptr;
}

QString WhisperModel::pathFor(const QString& fileName)
{
    return QDir::cleanPath(Config::modelsDir() + QLatin1Char('/') + fileName);
}

bool WhisperModel::isInstalled() const
{
    // exists() follows links; a dangling link still names an entry.
    const QFileInfo info(path());
    return info.exists() || info.isSymLink();
}

bool WhisperModel::isInUse(const QString& fileName, const Config& config)
{
    return config.modelPath == pathFor(fileName);
}

QString WhisperModel::rowDetail() const { return detail + QStringLiteral(" \u00B7 ") + sizeLabel(sizeMB); }

QUrl WhisperModel::downloadURL() const
{
    return QUrl(ServiceSettings::modelRepositoryBaseURL() + QStringLiteral("resolve/main/") + fileName);
}

QStringList refreshExtraModels()
{
    QStringList catalogNames;
    for (const WhisperModel& model : WhisperModel::catalog())
        catalogNames.append(model.fileName);

    const QDir folder(Config::modelsDir());
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    QStringList extra;
    for (const QString& name : names) {
        if (name.endsWith(QStringLiteral(".bin"), Qt::CaseSensitive) && !catalogNames.contains(name))
            extra.append(name);
    }
    // Plain order of UTF-16 code units, not the locale's collation.
    std::sort(extra.begin(), extra.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    return extra;
}

namespace {

QString lastPathComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

bool englishOnlyModelMismatch(const Config& config)
{
    if (config.provider != TranscriptionProvider::local)
        return false;
    if (config.language == QStringLiteral("en"))
        return false;
    return lastPathComponent(config.modelPath).contains(QStringLiteral(".en"));
}

QString englishOnlyModelWarning(const Config& config)
{
    return QCoreApplication::translate("WhisperModel",
                                       "The current model (%1) is English-only. Switch to a multilingual model "
                                       "below (Large v3 Turbo handles Chinese, Malay, Tamil and 90+ others).")
        .arg(lastPathComponent(config.modelPath));
}

QString sizeLabel(qint64 sizeMB)
{
    if (sizeMB < 1000)
        return QCoreApplication::translate("WhisperModel", "%1 MB").arg(sizeMB);
    return QCoreApplication::translate("WhisperModel", "%1 GB")
        .arg(QString::asprintf("%.1f", static_cast<double>(sizeMB) / 1000.0));
}

QUrl modelRepositoryListingURL()
{
    return QUrl(ServiceSettings::modelRepositoryBaseURL() + QStringLiteral("tree/main"));
}

void openModelsFolder()
{
    const QString folder = Config::modelsDir();
    QDir().mkpath(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace sayvane
