#include "audio/pulse/PulseAudioBackend.h"

#include "audio/pulse/PulseCaptureSession.h"
#include "audio/pulse/PulseConnection.h"
#include "audio/pulse/PulseDeviceWatch.h"

namespace sayvane::pulse {

std::unique_ptr<CaptureSession> PulseAudioBackend::createSession()
{
    return std::make_unique<PulseCaptureSession>();
}

std::optional<QString> PulseAudioBackend::defaultSourceId()
{
    PulseConnection connection;
    return connection.defaultSourceName();
}

std::optional<QString> PulseAudioBackend::defaultInputDeviceName()
{
    PulseConnection connection;
    const std::optional<QString> name = connection.defaultSourceName();
    if (!name)
        return std::nullopt;
    const std::optional<PulseConnection::SourceInfo> info = connection.sourceInfo(*name);
    // A monitor of an output is not an input device.
    if (!info || info->isMonitor)
        return std::nullopt;
    return info->description.isEmpty() ? info->name : info->description;
}

std::unique_ptr<DeviceWatch> PulseAudioBackend::watchDefaultInput(std::function<void()> onChanged)
{
    return std::make_unique<PulseDeviceWatch>(std::move(onChanged));
}

QList<AudioSource> PulseAudioBackend::sources()
{
    PulseConnection connection;
    QList<AudioSource> list;
    for (const PulseConnection::SourceInfo& info : connection.sourceInfos()) {
        if (!info.isMonitor)
            list.append({info.name, info.description.isEmpty() ? info.name : info.description});
    }
    return list;
}

std::unique_ptr<CaptureSession> PulseAudioBackend::createSessionOn(const QString& source)
{
    return std::make_unique<PulseCaptureSession>(source);
}

}  // namespace sayvane::pulse
