#include "transcription/EngineDevice.h"

#include <QRegularExpression>

namespace sayvane {

EngineDevice EngineDevice::fromLog(const QString& log)
{
    static const QRegularExpression using_(QStringLiteral("^whisper_backend_init_gpu: using (.+) backend\\s*$"),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression found(
        QStringLiteral("^whisper_backend_init_gpu: found GPU device \\d+: (.+) \\(type: .*$"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression none(QStringLiteral("^whisper_backend_init_gpu: no GPU found\\s*$"),
                                         QRegularExpression::MultilineOption);
    EngineDevice device;
    for (auto it = found.globalMatch(log); it.hasNext();) {
        const QString name = it.next().captured(1).trimmed();
        if (!device.found.contains(name))
            device.found << name;
    }
    if (const QRegularExpressionMatch match = using_.match(log); match.hasMatch()) {
        device.inUse = match.captured(1).trimmed();
        device.known = true;
    } else if (none.match(log).hasMatch()) {
        device.known = true;
    }
    return device;
}

QString EngineDevice::text() const
{
    if (!known)
        return {};
    return inUse.isEmpty() ? tr("Processor (CPU)") : tr("%1 (graphics card)").arg(inUse);
}

}  // namespace sayvane
