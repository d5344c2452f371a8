#pragma once

#include "models/WhisperModel.h"
#include "ui/settings/SettingsPage.h"

#include <QList>
#include <QStringList>

class QVBoxLayout;

namespace sayvane {

class ModelDownloader;
class WindowServices;

// Model (local engine only): one row per catalog model with its download,
// progress, error, "In use" or "Use"; one row per custom model found in the
// models folder; the folder and the repository listing.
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

    ModelDownloader& m_downloader;
    WindowServices& m_services;
    QStringList m_extraModels;
    QList<ModelRow*> m_modelRows;
    QWidget* m_customRows = nullptr;
    QVBoxLayout* m_customLayout = nullptr;
};

}  // namespace sayvane
