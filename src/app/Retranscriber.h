#pragma once

#include "audio/AudioClip.h"
#include "transcription/EngineControl.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <list>
#include <memory>

namespace sayvane {

struct Config;
class ConfigStore;

// Transcribes a kept recording again with a model or service the user
// chooses: any installed model (the one in use through the running engine,
// another through an engine of its own, started for the request on a free
// loopback port and stopped after it) or a configured remote service. Main
// thread only.
class Retranscriber final : public QObject {
    Q_OBJECT

public:
    struct Choice {
        QString id;      // "local:<model path>" or "remote:<provider>"
        QString title;   // as the chooser shows it
        QString engine;  // as the history names it: "local: ggml-base.bin", "openai: whisper-1"
    };
    struct Parts {
        ConfigStore& store;
        // The running local engine.
        std::function<EngineControl&()> engine;
        // A new local engine over the given settings.
        std::function<std::unique_ptr<EngineControl>(ConfigStore&)> makeEngine;
        std::function<void(const AudioClip&, const Config&, const TranscriptionRequest&, EngineControl::Completion)>
            transcribeRemote;
    };

    explicit Retranscriber(Parts parts, QObject* parent = nullptr);
    ~Retranscriber() override;

    // The installed models (the one in use first) and the configured remote
    // services (the chosen one, the second one).
    QList<Choice> choices() const;
    // One call of `completion` on the main thread; an unknown choice fails.
    void transcribe(const AudioClip& clip, const QString& choiceId, EngineControl::Completion completion);

private:
    struct OwnEngine;
    void transcribeWithModel(const AudioClip& clip, const QString& modelPath, EngineControl::Completion completion);

    Parts m_parts;
    std::list<std::unique_ptr<OwnEngine>> m_ownEngines;
};

}  // namespace sayvane
