#include "models/ModelChoice.h"

#include "models/GgmlModelFile.h"
#include "models/ModelTimings.h"
#include "transcription/EngineTuning.h"
#include "transcription/WhisperServerFeatures.h"
#include "transcription/WhisperServerLocator.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace sayvane {

namespace {

const WhisperModel& byName(const char* fileName)
{
    const WhisperModel* model = WhisperModel::find(QString::fromLatin1(fileName));
    return model ? *model : WhisperModel::firstLaunchModel();
}

bool isEnglish(const QString& language) { return language == QLatin1String("en"); }

bool englishOnly(const QString& fileName) { return fileName.contains(QStringLiteral(".en")); }

// The catalog models a first choice may be, largest first. The compact
// Large v3 Turbo stands for both: it is nearly as accurate and a third of
// the download.
QList<const WhisperModel*> firstCandidates(const QString& language)
{
    QList<const char*> names{"ggml-large-v3-turbo-q5_0.bin"};
    if (isEnglish(language))
        names << "ggml-small.en.bin"
              << "ggml-base.en.bin";
    else
        names << "ggml-small.bin";
    QList<const WhisperModel*> models;
    for (const char* name : names)
        models << &byName(name);
    return models;
}

}  // namespace

ModelChoice::Computer ModelChoice::Computer::here(const Config& config)
{
    Computer computer;
    if (const std::optional<QString> server = WhisperServerLocator::resolveServerPath(config.whisperServerPath))
        computer.gpuEngine = WhisperServerFeatures::probe(*server).gpuBuild;
    computer.physicalCores = EngineTuning::physicalCores();
    computer.measuredMs = ModelTimings::all();
    return computer;
}

const WhisperModel& ModelChoice::firstModel(bool gpuEngine, int physicalCores, const QString& language)
{
    if (gpuEngine)
        return byName("ggml-large-v3-turbo-q5_0.bin");
    const bool english = isEnglish(language);
    if (physicalCores >= kCoresForSmall)
        return byName(english ? "ggml-small.en.bin" : "ggml-small.bin");
    // Small is the catalogue's smallest model for other languages (and for
    // automatic detection).
    return byName(english ? "ggml-base.en.bin" : "ggml-small.bin");
}

const WhisperModel& ModelChoice::firstModel(const Computer& computer, const QString& language)
{
    if (computer.gpuEngine)
        return firstModel(true, computer.physicalCores, language);
    const QList<const WhisperModel*> candidates = firstCandidates(language);
    bool measured = false;
    for (const WhisperModel* model : candidates) {
        const std::optional<qint64> expected = expectedMs(model->fileName, computer.measuredMs);
        if (!expected)
            continue;
        measured = true;
        if (*expected <= kTargetMs)
            return *model;
    }
    // Measured, and even the smallest is slower than the target: the smallest.
    if (measured)
        return *candidates.last();
    return firstModel(false, computer.physicalCores, language);
}

std::optional<double> ModelChoice::relativeCost(const QString& fileName)
{
    const QString name = fileName.toLower();
    const struct {
        const char* size;
        double cost;
    } sizes[] = {{"tiny", 0.5}, {"base", 1.0}, {"small", 2.8}, {"medium", 10.0}, {"large", 14.0}};
    for (const auto& size : sizes) {
        if (name.contains(QLatin1String(size.size)))
            return size.cost;
    }
    return std::nullopt;
}

std::optional<qint64> ModelChoice::expectedMs(const QString& fileName, const QMap<QString, qint64>& measuredMs)
{
    if (const auto own = measuredMs.constFind(fileName); own != measuredMs.cend())
        return *own;
    const std::optional<double> cost = relativeCost(fileName);
    if (!cost)
        return std::nullopt;
    // Scaled from the largest model measured: its time is the least made of
    // fixed costs.
    std::optional<std::pair<double, qint64>> reference;
    for (auto it = measuredMs.cbegin(); it != measuredMs.cend(); ++it) {
        const std::optional<double> measuredCost = relativeCost(it.key());
        if (measuredCost && it.value() > 0 && (!reference || *measuredCost > reference->first))
            reference = std::pair{*measuredCost, it.value()};
    }
    if (!reference)
        return std::nullopt;
    return static_cast<qint64>(double(reference->second) * *cost / reference->first + 0.5);
}

std::optional<QString> ModelChoice::modelInFolder(const Config& config, const Computer& computer)
{
    if (QFileInfo(config.modelPath).isFile())
        return std::nullopt;
    struct Found {
        QString name;
        QDateTime added;
    };
    QList<Found> found;
    const QDir folder(Config::modelsDir());
    for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("*.bin")}, QDir::Files, QDir::Name)) {
        // Only a whole whisper model: not one still being copied in, nor
        // another kind of ggml file (a voice-activity model).
        if (!info.fileName().endsWith(QStringLiteral(".bin")) || !GgmlModelFile::problem(info.filePath()).isEmpty())
            continue;
        // A file moved in keeps its times but for the change of its entry.
        found.append({info.fileName(), std::max(info.metadataChangeTime(), info.lastModified())});
    }
    if (found.isEmpty())
        return std::nullopt;
    auto pathOf = [](const QString& name) { return WhisperModel::pathFor(name); };

    const WhisperModel& suited = firstModel(computer, config.language);
    for (const Found& f : found) {
        if (f.name == suited.fileName)
            return pathOf(f.name);
    }
    // The largest that is no larger than the suited one and fits the language.
    const double limit = relativeCost(suited.fileName).value_or(1.0);
    const Found* best = nullptr;
    double bestCost = 0.0;
    for (const Found& f : found) {
        const std::optional<double> cost = relativeCost(f.name);
        if (!cost || *cost > limit || (englishOnly(f.name) && !isEnglish(config.language)))
            continue;
        if (!best || *cost > bestCost || (*cost == bestCost && f.added > best->added)) {
            best = &f;
            bestCost = *cost;
        }
    }
    if (best)
        return pathOf(best->name);
    // Otherwise the newest, of those that fit the language if any does.
    const Found* latest = nullptr;
    for (const bool fitting : {true, false}) {
        for (const Found& f : found) {
            if (fitting && englishOnly(f.name) && !isEnglish(config.language))
                continue;
            if (!latest || f.added > latest->added)
                latest = &f;
        }
        if (latest)
            break;
    }
    return pathOf(latest->name);
}

std::optional<QString> ModelChoice::modelInFolder(const Config& config)
{
    if (QFileInfo(config.modelPath).isFile())
        return std::nullopt;
    // What this computer is matters only when there is something to choose.
    if (QDir(Config::modelsDir()).entryList({QStringLiteral("*.bin")}, QDir::Files).isEmpty())
        return std::nullopt;
    return modelInFolder(config, Computer::here(config));
}

}  // namespace sayvane
