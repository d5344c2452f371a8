#pragma once

#include "models/WhisperModel.h"
#include "ui/settings/SettingsPage.h"

#include <QList>
#include <QMap>
#include <QStringList>

class QFileSystemWatcher;
class QLabel;
class QVBoxLayout;

namespace sayvane {

class InlineConfirmation;
class ModelDownloader;
class WindowServices;

// Model (local engine only): one row per catalog model with its download,
// progress, error, "In use" or "Use" and "Delete…"; one row per custom
// model found in the models folder; the folder and the repository listing.
// The folder is watched, so files dropped into it or removed from it show at
// once. A model that is not in use can be deleted, after a confirmation in
// its row.
class ModelPage final : public SettingsPage {
    Q_OBJECT

public:
    ModelPage(ConfigStore& store, ModelDownloader& downloader, WindowServices& services, QWidget* parent = nullptr);
    ~ModelPage() override;

    void refresh(const Config& config) override;
    // Lists the custom models found in the folder now.
    void showCustomModels(const QStringList& names);
    const QStringList& extraModels() const { return m_extraModels; }

    // The fraction as a whole percentage, truncated: 0.999 gives "99%".
    static QString percentText(double fraction);

private:
    struct ModelRow;

    QWidget* modelRow(const WhisperModel& model);
    // Adds "Delete…" for the file `fileName` (shown as `title`) to a row.
    QPushButton* deleteButton(const QString& fileName, const QString& title, QVBoxLayout* column, QWidget* row);
    void askToDelete(const QString& fileName, const QString& title, QVBoxLayout* column);
    // Takes the delete question out of the row it was asked in.
    void parkDeleteConfirmation();
    // Watches the models folder (and the folder above it until it exists).
    void watchModelsFolder();
    // "5 s of speech take 0.4 s on this computer", or "" when not measured.
    static QString timingText(const QMap<QString, qint64>& measuredMs, const QString& fileName);
    void showAdvice(const Config& config, const QMap<QString, qint64>& measuredMs);

    ModelDownloader& m_downloader;
    WindowServices& m_services;
    QStringList m_extraModels;
    QList<ModelRow*> m_modelRows;
    QWidget* m_customRows = nullptr;
    QVBoxLayout* m_customLayout = nullptr;
    InlineConfirmation* m_deleteConfirmation = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QLabel* m_advice = nullptr;  // a faster or more accurate model, as measured here
};

}  // namespace sayvane
