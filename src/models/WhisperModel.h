#pragma once

#include "config/Config.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace sayvane {

// A downloadable Whisper model in ggml format. `fileName` is both its name in
// the models folder and in the model repository, and is what lists key on.
struct WhisperModel {
    QString fileName;
    QString title;      // English-only models say "(English)"
    QString detail;     // one line
    qint64 sizeMB = 0;  // approximate download size, for display only

    // The five downloadable models, in the order the Settings window lists them.
    static const QList<WhisperModel>& catalog();
    // The compact Large v3 Turbo entry that the first launch fetches.
    static const WhisperModel& firstLaunchModel();
    // The catalog entry with this file name, or null.
    static const WhisperModel* find(const QString& fileName);

    // The file's place in the models folder.
    QString path() const { return pathFor(fileName); }
    // Installed when anything named `fileName` exists directly in the models
    // folder; neither its size nor its content is checked.
    bool isInstalled() const;
    // In use when the configured modelPath is exactly this model's path.
    bool isInUse(const Config& config) const { return isInUse(fileName, config); }
    // `detail`, " · " and the size label, as the catalog rows show it.
    QString rowDetail() const;
    // Where the repository serves this file.
    QUrl downloadURL() const;

    // The models folder with `fileName` appended (the form Config's default
    // modelPath has, so the in-use test holds for it).
    static QString pathFor(const QString& fileName);
    // The same in-use test for any file name, such as a custom model's.
    static bool isInUse(const QString& fileName, const Config& config);

    bool operator==(const WhisperModel& other) const = default;
};

// The custom models: names of the entries directly in the models folder that
// end in ".bin" (case-sensitive) and are not catalog files, sorted by
// character code. Reads the folder afresh on every call; empty when the
// folder cannot be read.
QStringList refreshExtraModels();

// True when the local engine is chosen, the language is not exactly "en"
// and the configured model's file name contains ".en".
bool englishOnlyModelMismatch(const Config& config);
// The warning shown while englishOnlyModelMismatch holds.
QString englishOnlyModelWarning(const Config& config);

// "148 MB" below 1000 MB, "1.6 GB" from 1000 MB on.
QString sizeLabel(qint64 sizeMB);

// The repository's file listing ("Browse all models…").
QUrl modelRepositoryListingURL();

// Creates the models folder if needed (a failure is ignored) and asks the
// desktop to show it in the file manager.
void openModelsFolder();

}  // namespace sayvane
