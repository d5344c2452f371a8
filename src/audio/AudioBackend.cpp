#include "audio/AudioBackend.h"

namespace sayvane {

CaptureSession::~CaptureSession() = default;
DeviceWatch::~DeviceWatch() = default;
AudioBackend::~AudioBackend() = default;

}  // namespace sayvane
