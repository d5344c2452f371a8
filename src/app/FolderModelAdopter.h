#pragma once

#include "core/Clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;

namespace sayvane {

class ConfigStore;
struct Config;

// A model the user put into the models folder is used: while the configured
// model file is missing and the folder holds a whole model, the one that
// suits this computer (ModelChoice::modelInFolder) becomes the configured
// model, so that the engine, the pill, the tray and every window name it.
// The folder is watched; a file still being copied in is taken once it has
// been left alone for a moment and reads as a whole model.
class FolderModelAdopter final : public QObject {
    Q_OBJECT

public:
    // How long the folder must be left alone before it is looked at again.
    static constexpr std::chrono::milliseconds kSettle{1000};

    // `choose` picks the model for a configuration (ModelChoice's choice for
    // this computer by default; tests give their own).
    using Chooser = std::function<std::optional<QString>(const Config&)>;
    FolderModelAdopter(ConfigStore& store, Clock& clock, Chooser choose = {}, QObject* parent = nullptr);
    ~FolderModelAdopter() override;

    // Looks once now, then watches the folder.
    void start();
    // Makes the suited model the configured one if the configured one is
    // missing; returns the model's path when it did.
    std::optional<QString> adoptNow();

signals:
    void adopted(const QString& modelPath);

private:
    void watch();

    ConfigStore& m_store;
    Clock& m_clock;
    Chooser m_choose;
    QFileSystemWatcher* m_watcher = nullptr;
    std::unique_ptr<Timer> m_settle;
};

}  // namespace sayvane
