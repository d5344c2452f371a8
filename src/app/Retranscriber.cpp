#include "app/Retranscriber.h"

#include "config/ConfigStore.h"
#include "config/Log.h"
#include "models/WhisperModel.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>

namespace sayvane {

namespace {

const QString kLocal = QStringLiteral("local:");
const QString kRemote = QStringLiteral("remote:");

QString localEngineName(const QString& modelPath)
{
    return QStringLiteral("local: ") + QFileInfo(modelPath).fileName();
}

// Whether the settings name everything a request to this remote service needs.
bool isConfigured(const Config& config, TranscriptionProvider provider)
{
    Config asked = config;
    asked.provider = provider;
    return provider == TranscriptionProvider::custom ? !asked.customBaseURL.trimmed().isEmpty()
                                                     : !asked.apiKey().isEmpty();
}

// A loopback port nothing listens on now, for an engine of our own.
int freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

}  // namespace

// An engine started for one request, with the settings it runs on.
struct Retranscriber::OwnEngine {
    std::unique_ptr<ConfigStore> settings;
    std::unique_ptr<EngineControl> engine;
};

Retranscriber::Retranscriber(Parts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts)) {}

Retranscriber::~Retranscriber()
{
    for (const std::unique_ptr<OwnEngine>& own : m_ownEngines)
        own->engine->shutdown();
}

QList<Retranscriber::Choice> Retranscriber::choices() const
{
    const Config& config = m_parts.store.config();
    QList<Choice> list;
    QStringList paths;
    const auto addModel = [&](const QString& path, const QString& title) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (path.isEmpty() || paths.contains(absolute) || !QFileInfo(absolute).isFile())
            return;
        paths << absolute;
        list.append({kLocal + absolute, title, localEngineName(absolute)});
    };
    const auto modelTitle = [](const QString& fileName) {
        const WhisperModel* model = WhisperModel::find(fileName);
        return model ? model->title : fileName;
    };
    addModel(config.modelPath, tr("%1 (in use)").arg(modelTitle(QFileInfo(config.modelPath).fileName())));
    for (const WhisperModel& model : WhisperModel::catalog())
        if (model.isInstalled())
            addModel(model.path(), model.title);
    for (const QString& name : refreshExtraModels())
        addModel(WhisperModel::pathFor(name), name);

    QList<TranscriptionProvider> services;
    if (config.provider != TranscriptionProvider::local)
        services << config.provider;
    if (const std::optional<TranscriptionProvider> second = config.effectiveFallback();
        second && *second != TranscriptionProvider::local)
        services << *second;
    for (TranscriptionProvider provider : services) {
        if (!isConfigured(config, provider))
            continue;
        Config asked = config;
        asked.provider = provider;
        list.append({kRemote + rawValue(provider), title(provider),
                     rawValue(provider) + QStringLiteral(": ") + asked.effectiveRemoteModel()});
    }
    return list;
}

void Retranscriber::transcribe(const AudioClip& clip, const QString& choiceId, EngineControl::Completion completion)
{
    const QList<Choice> known = choices();
    const bool offered = std::any_of(known.begin(), known.end(), [&](const Choice& c) { return c.id == choiceId; });
    if (!offered) {
        completion({Error::sayvane(1, tr("That model or service is no longer available.")), QString()});
        return;
    }
    const Config& config = m_parts.store.config();
    if (choiceId.startsWith(kRemote)) {
        Config asked = config;
        asked.provider = *transcriptionProviderFromRaw(choiceId.mid(kRemote.size()));
        // Only the chosen service: no second one stands in for it.
        asked.fallbackProvider = asked.provider;
        if (m_parts.transcribeRemote)
            m_parts.transcribeRemote(clip, asked, TranscriptionRequest::of(asked), std::move(completion));
        return;
    }
    const QString modelPath = choiceId.mid(kLocal.size());
    const bool inUse =
        config.provider == TranscriptionProvider::local && QFileInfo(config.modelPath).absoluteFilePath() == modelPath;
    if (inUse && m_parts.engine) {
        m_parts.engine().transcribe(clip, TranscriptionRequest::of(config), std::move(completion));
        return;
    }
    transcribeWithModel(clip, modelPath, std::move(completion));
}

void Retranscriber::transcribeWithModel(const AudioClip& clip, const QString& modelPath,
                                        EngineControl::Completion completion)
{
    const int port = freeLoopbackPort();
    auto own = std::make_unique<OwnEngine>();
    // Settings of its own that are never saved: the user's, with this model
    // on a port of its own.
    own->settings = std::make_unique<ConfigStore>(ConfigStore::Access::readOnly);
    Config config = m_parts.store.config();
    config.provider = TranscriptionProvider::local;
    config.fallbackProvider = TranscriptionProvider::local;
    config.modelPath = modelPath;
    config.serverPort = port;
    config.idleUnloadMinutes = 0;
    if (port == 0 || !m_parts.makeEngine || !own->settings->setConfig(config)) {
        completion({Error::sayvane(2, tr("No engine could be started for %1.").arg(QFileInfo(modelPath).fileName())),
                    QString()});
        return;
    }
    own->engine = m_parts.makeEngine(*own->settings);
    OwnEngine* raw = own.get();
    m_ownEngines.push_back(std::move(own));
    Log::log(QStringLiteral("engine: started for transcribing again with ") + QFileInfo(modelPath).fileName());
    raw->engine->start();
    QPointer<Retranscriber> self(this);
    raw->engine->transcribe(clip, TranscriptionRequest::of(config),
                            [self, raw, completion = std::move(completion)](const EngineControl::Result& result) {
                                if (result.partial)
                                    return;
                                completion(result);
                                if (!self)
                                    return;
                                // Stopped once it has answered, outside its own callback.
                                QMetaObject::invokeMethod(
                                    self.data(),
                                    [self, raw] {
                                        if (!self)
                                            return;
                                        const auto it = std::find_if(
                                            self->m_ownEngines.begin(), self->m_ownEngines.end(),
                                            [raw](const std::unique_ptr<OwnEngine>& own) { return own.get() == raw; });
                                        if (it == self->m_ownEngines.end())
                                            return;
                                        (*it)->engine->shutdown();
                                        self->m_ownEngines.erase(it);
                                    },
                                    Qt::QueuedConnection);
                            });
}

}  // namespace sayvane
