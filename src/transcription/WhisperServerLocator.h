#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace sayvane {

// Where the whisper-server executable and the voice-activity model it is
// given are looked for. Reads the file system (and PATH) on every call.
class WhisperServerLocator final {
public:
    // The first executable among the configured path (if not empty), the
    // bundled copy, the user's own copy, /usr/local/bin, /usr/bin and the PATH.
    static std::optional<QString> resolveServerPath(const QString& configured);
    // The candidates resolveServerPath tries, in order.
    static QStringList serverPathCandidates(const QString& configured);
    // The Silero voice-activity model to pass to the server, if one exists.
    static std::optional<QString> bundledVADModelPath();
};

}  // namespace sayvane
