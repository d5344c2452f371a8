#include "audio/AudioBackend.h"

#include "audio/pulse/PulseAudioBackend.h"

namespace sayvane {

CaptureSession::~CaptureSession() = default;
DeviceWatch::~DeviceWatch() = default;
AudioBackend::~AudioBackend() = default;

std::shared_ptr<AudioBackend> AudioBackend::createDefault()
{
    return std::make_shared<pulse::PulseAudioBackend>();
}

namespace {
std::shared_ptr<AudioBackend>& sharedBackend()
{
    static std::shared_ptr<AudioBackend> backend;
    return backend;
}
}  // namespace

std::shared_ptr<AudioBackend> AudioBackend::shared()
{
    if (!sharedBackend())
        sharedBackend() = createDefault();
    return sharedBackend();
}

void AudioBackend::setShared(std::shared_ptr<AudioBackend> backend)
{
    sharedBackend() = std::move(backend);
}

}  // namespace sayvane
