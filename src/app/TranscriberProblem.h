#pragma once

#include "config/Config.h"
#include "ui/SettingsSection.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

namespace sayvane {

class EngineControl;

// Why the chosen transcriber cannot take a dictation now, in words for the
// pill and the tray menu, and the Settings section where it is mended. The
// pill and the menu say the same thing, each in its own words.
struct TranscriberProblem {
    Q_DECLARE_TR_FUNCTIONS(TranscriberProblem)

public:
    enum class Kind { serverMissing, modelMissing, engineFailed, engineStopped, apiKeyMissing };

    Kind kind = Kind::engineFailed;
    // The engine's own message (engineFailed) or the service's name
    // (apiKeyMissing).
    QString detail;
    SettingsSection section = SettingsSection::engine;

    // Nothing while the transcriber can take a request: the local engine
    // starting, ready, idle or being started again after a crash; a remote
    // service with a key. The one test of whether a dictation may begin.
    static std::optional<TranscriberProblem> of(const Config& config, const EngineControl& engine);

    // "whisper-server not found", "No model yet — downloading (42 %)",
    // "Add your Groq API key", … `downloadFraction` is the running download
    // of a model, if any.
    QString pillText(std::optional<double> downloadFraction = std::nullopt) const;
    // "Engine: whisper-server not found", "Groq: add API key in Settings", …
    QString menuText() const;
};

}  // namespace sayvane
