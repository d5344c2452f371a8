#pragma once

#include <QString>

#include <chrono>

namespace sayvane {

// What an installed whisper-server takes on its command line, read from its
// own --help (the flags differ between whisper.cpp releases), and whether it
// was built with a GPU backend.
struct WhisperServerFeatures {
    bool requestPath = false;              // --request-path: answers only below a secret route
    bool noContext = false;                // -nc: the previous request's text is not used as context (older releases)
    bool threads = false;                  // -t N
    bool noFlashAttention = false;         // -nfa (flash attention is on by default where this exists)
    bool noLanguageProbabilities = false;  // -nlp: no language-probability pass for verbose_json
    bool device = false;                   // -dev N
    bool noGpu = false;                    // -ng
    bool audioContext = false;             // -ac N (also a request field of the same releases)
    bool gpuBuild = false;                 // the executable holds a Vulkan, CUDA or HIP backend
    // Whether a help text could be read at all. A server whose help is
    // unknown is given only the flags every supported release takes.
    bool known = false;

    // The flags listed in a --help text.
    static WhisperServerFeatures fromHelp(const QString& help);
    // Runs `executable --help` (for at most `limit`) and reads its output and
    // the executable itself. A few milliseconds for a real server.
    static WhisperServerFeatures probe(const QString& executable,
                                       std::chrono::milliseconds limit = std::chrono::seconds(5));

    // The oldest whisper.cpp release known to take every flag Sayvane relies on.
    static QString requiredRelease() { return QStringLiteral("v1.9.3"); }

    bool operator==(const WhisperServerFeatures&) const = default;
};

}  // namespace sayvane
