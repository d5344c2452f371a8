#include "audio/pulse/PulseAudioBackend.h"

#include "audio/pulse/PulseCaptureSession.h"
#include "audio/pulse/PulseConnection.h"
#include "audio/pulse/PulseDeviceWatch.h"

namespace sayvane::pulse {

PulseAudioBackend::PulseAudioBackend() = default;
PulseAudioBackend::~PulseAudioBackend() = default;

std::shared_ptr<PulseConnection> PulseAudioBackend::connection()
{
    if (!m_connection || !m_connection->isReady()) {
        m_connection = std::make_shared<PulseConnection>();
        ++m_connectionsMade;
    }
    return m_connection;
}

std::unique_ptr<CaptureSession> PulseAudioBackend::createSession()
{
    return std::make_unique<PulseCaptureSession>(connection());
}

std::optional<QString> PulseAudioBackend::defaultSourceId() { return connection()->defaultSourceName(); }

std::optional<QString> PulseAudioBackend::defaultInputDeviceName()
{
    const std::shared_ptr<PulseConnection> c = connection();
    const std::optional<QString> name = c->defaultSourceName();
    if (!name)
        return std::nullopt;
    const std::optional<PulseConnection::SourceInfo> info = c->sourceInfo(*name);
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
    QList<AudioSource> list;
    for (const PulseConnection::SourceInfo& info : connection()->sourceInfos()) {
        if (!info.isMonitor)
            list.append({info.name, info.description.isEmpty() ? info.name : info.description});
    }
    return list;
}

std::unique_ptr<CaptureSession> PulseAudioBackend::createSessionOn(const QString& source)
{
    return std::make_unique<PulseCaptureSession>(connection(), source);
}

}  // namespace sayvane::pulse
