#include "app/FolderModelAdopter.h"

#include "config/Config.h"
#include "config/ConfigStore.h"
#include "config/Log.h"
#include "core/Paths.h"
#include "models/ModelChoice.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace sayvane {

FolderModelAdopter::FolderModelAdopter(ConfigStore& store, Clock& clock, Chooser choose, QObject* parent)
    : QObject(parent), m_store(store), m_clock(clock), m_choose(std::move(choose))
{
    if (!m_choose)
        m_choose = [](const Config& config) { return ModelChoice::modelInFolder(config); };
    m_settle = m_clock.createTimer();
    m_settle->setSingleShot(true);
    m_settle->setCallback([this] {
        adoptNow();
        watch();
    });
}

FolderModelAdopter::~FolderModelAdopter() = default;

void FolderModelAdopter::start()
{
    adoptNow();
    m_watcher = new QFileSystemWatcher(this);
    // A change of the folder's entries, or of a model file's content while
    // it is copied in: looked at once it has settled.
    auto changed = [this] { m_settle->start(kSettle); };
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    watch();
}

void FolderModelAdopter::watch()
{
    if (!m_watcher)
        return;
    const QString folder = Config::modelsDir();
    // Made if needed, so that a model put there later is seen.
    QDir().mkpath(folder);
    if (!m_watcher->directories().contains(folder))
        m_watcher->addPath(folder);
    QStringList files;
    for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.bin")}, QDir::Files))
        if (!m_watcher->files().contains(info.filePath()))
            files << info.filePath();
    if (!files.isEmpty())
        m_watcher->addPaths(files);
}

std::optional<QString> FolderModelAdopter::adoptNow()
{
    Config config = m_store.config();
    if (QFileInfo(config.modelPath).isFile())
        return std::nullopt;
    const std::optional<QString> model = m_choose(config);
    if (!model || *model == config.modelPath)
        return std::nullopt;
    Log::log(QStringLiteral("models: ") + Paths::withTilde(config.modelPath) + QStringLiteral(" is missing; using ")
             + Paths::withTilde(*model) + QStringLiteral(" from the models folder"));
    config.modelPath = *model;
    if (!m_store.setConfig(config))
        return std::nullopt;
    emit adopted(*model);
    return model;
}

}  // namespace sayvane
