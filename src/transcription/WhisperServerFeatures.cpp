#include "transcription/WhisperServerFeatures.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace sayvane {

namespace {

// A flag is listed when it starts an option line or follows its short form:
// "  -nfa,      --no-flash-attn   [false] ..." lists -nfa and --no-flash-attn.
bool lists(const QString& help, const QString& flag)
{
    const QRegularExpression option(QStringLiteral("(^|[\\s,])") + QRegularExpression::escape(flag)
                                        + QStringLiteral("(?=[\\s,]|$)"),
                                    QRegularExpression::MultilineOption);
    return option.match(help).hasMatch();
}

// Names of the ggml GPU backends as they appear in a build that holds them.
bool holdsGpuBackend(const QString& executable)
{
    static const QByteArray markers[] = {"ggml_vulkan", "ggml_backend_cuda", "ggml_cuda_init", "ggml_hip"};
    const QFileInfo info(executable);
    // A shared build loads its backends from libraries beside it or in lib/.
    const QString dir = info.absolutePath();
    for (const char* library : {"libggml-vulkan.so", "libggml-cuda.so", "libggml-hip.so"}) {
        if (QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(library))
            || QFileInfo::exists(dir + QStringLiteral("/../lib/") + QLatin1String(library)))
            return true;
    }
    QFile file(executable);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kChunk = 1 << 20;
    QByteArray tail;
    while (!file.atEnd()) {
        const QByteArray chunk = tail + file.read(kChunk);
        for (const QByteArray& marker : markers) {
            if (chunk.contains(marker))
                return true;
        }
        tail = chunk.right(32);
    }
    return false;
}

}  // namespace

WhisperServerFeatures WhisperServerFeatures::fromHelp(const QString& help)
{
    WhisperServerFeatures f;
    f.known = lists(help, QStringLiteral("--port"));
    f.requestPath = lists(help, QStringLiteral("--request-path"));
    f.noContext = lists(help, QStringLiteral("-nc")) || lists(help, QStringLiteral("--no-context"));
    f.threads = lists(help, QStringLiteral("-t")) || lists(help, QStringLiteral("--threads"));
    f.noFlashAttention = lists(help, QStringLiteral("-nfa")) || lists(help, QStringLiteral("--no-flash-attn"));
    f.noLanguageProbabilities =
        lists(help, QStringLiteral("-nlp")) || lists(help, QStringLiteral("--no-language-probabilities"));
    f.device = lists(help, QStringLiteral("-dev")) || lists(help, QStringLiteral("--device"));
    f.noGpu = lists(help, QStringLiteral("-ng")) || lists(help, QStringLiteral("--no-gpu"));
    f.audioContext = lists(help, QStringLiteral("-ac")) || lists(help, QStringLiteral("--audio-ctx"));
    return f;
}

WhisperServerFeatures WhisperServerFeatures::probe(const QString& executable, std::chrono::milliseconds limit)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(executable, {QStringLiteral("--help")});
    QByteArray output;
    if (process.waitForStarted(static_cast<int>(limit.count()))) {
        // The help is a few kilobytes; more than that is not a help text.
        constexpr qint64 kMaxHelp = 256 * 1024;
        const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + limit.count();
        while (process.state() != QProcess::NotRunning && output.size() < kMaxHelp) {
            const qint64 left = deadline - QDateTime::currentMSecsSinceEpoch();
            if (left <= 0)
                break;
            process.waitForReadyRead(static_cast<int>(left));
            output += process.readAll();
        }
        output += process.readAll();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(1000);
        }
    }
    WhisperServerFeatures features = fromHelp(QString::fromUtf8(output));
    features.gpuBuild = holdsGpuBackend(executable);
    return features;
}

}  // namespace sayvane
