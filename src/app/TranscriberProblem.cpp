#include "app/TranscriberProblem.h"

#include "transcription/EngineControl.h"
#include "transcription/FallbackTranscriber.h"
#include "transcription/WhisperServerLocator.h"

#include <QFileInfo>

namespace sayvane {

namespace {

// The first sentence of an engine message, without its full stop: short
// enough for a menu line or the pill.
QString firstSentence(const QString& message)
{
    QString text = message.trimmed();
    const qsizetype end = text.indexOf(QStringLiteral(". "));
    if (end >= 0)
        text.truncate(end);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

}  // namespace

namespace {

// The chosen service alone.
std::optional<TranscriberProblem> problemOf(const Config& config, const EngineControl& engine)
{
    using Kind = TranscriberProblem::Kind;
    if (config.provider != TranscriptionProvider::local) {
        if (!config.apiKey().isEmpty())
            return std::nullopt;
        return TranscriberProblem{Kind::apiKeyMissing, title(config.provider), SettingsSection::transcription};
    }
    const EngineControl::State state = engine.state();
    if ((state != EngineControl::State::failed && state != EngineControl::State::stopped) || engine.isRestarting())
        return std::nullopt;
    // What the engine needs, looked at afresh: its message may be older
    // than the files.
    if (!WhisperServerLocator::resolveServerPath(config.whisperServerPath))
        return TranscriberProblem{Kind::serverMissing, {}, SettingsSection::engine};
    if (!QFileInfo(config.modelPath).isFile())
        return TranscriberProblem{Kind::modelMissing, {}, SettingsSection::model};
    if (state == EngineControl::State::stopped)
        return TranscriberProblem{Kind::engineStopped, {}, SettingsSection::engine};
    return TranscriberProblem{Kind::engineFailed, firstSentence(engine.stateText()), SettingsSection::engine};
}

}  // namespace

std::optional<TranscriberProblem> TranscriberProblem::of(const Config& config, const EngineControl& engine)
{
    std::optional<TranscriberProblem> problem = problemOf(config, engine);
    // With a second service set, either one will do.
    if (problem) {
        if (const std::optional<Config> second = FallbackTranscriber::fallbackConfig(config);
            second && !problemOf(*second, engine))
            return std::nullopt;
    }
    return problem;
}

QString TranscriberProblem::pillText(std::optional<double> downloadFraction) const
{
    switch (kind) {
    case Kind::serverMissing:
        return tr("whisper-server not found");
    case Kind::modelMissing:
        if (downloadFraction)
            return tr("No model yet \u2014 downloading (%1 %)").arg(qint64(qBound(0.0, *downloadFraction, 1.0) * 100));
        return tr("No model yet \u2014 download one in Settings");
    case Kind::engineStopped:
        return tr("Engine stopped");
    case Kind::apiKeyMissing:
        return tr("Add your %1 API key").arg(detail);
    case Kind::engineFailed:
        break;
    }
    return detail.isEmpty() ? tr("Engine problem") : detail;
}

QString TranscriberProblem::menuText() const
{
    switch (kind) {
    case Kind::serverMissing:
        return tr("Engine: whisper-server not found");
    case Kind::modelMissing:
        return tr("Engine: no model yet");
    case Kind::engineStopped:
        return tr("Engine stopped");
    case Kind::apiKeyMissing:
        return tr("%1: add API key in Settings").arg(detail);
    case Kind::engineFailed:
        break;
    }
    return tr("Engine: %1").arg(detail.isEmpty() ? tr("problem") : detail);
}

}  // namespace sayvane
