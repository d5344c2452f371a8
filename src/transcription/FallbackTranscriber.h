#pragma once

#include "config/Config.h"
#include "transcription/EngineControl.h"

#include <functional>
#include <optional>

namespace sayvane {

// Asks the chosen service, and when it fails in a way another service may
// not share — the on-device engine is down, or a remote service cannot be
// reached, fails with a server error or runs out of time — asks the second
// service of the configuration (Config::fallbackProvider). The one answer
// says which service gave it.
namespace FallbackTranscriber {

// Sends the recording to the service of `config` (local or remote).
using Attempt = std::function<void(const Config& config, EngineControl::Completion completion)>;

// The configuration the second service is asked with, or nothing when there
// is none. A model name typed for a remote service goes with it only where
// the chosen service is the on-device engine, which has no use for it.
std::optional<Config> fallbackConfig(const Config& config);

// Whether the second service is asked after this failure of the chosen one.
bool triesElsewhere(TranscriptionProvider provider, const EngineControl::Result& result);

// `completion` runs exactly once, on the main thread. A failure of both
// carries the first service's error with the second's added in words.
void transcribe(const Config& config, const Attempt& attempt, EngineControl::Completion completion);

}  // namespace FallbackTranscriber

}  // namespace sayvane
