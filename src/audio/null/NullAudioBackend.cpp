#include "audio/null/NullAudioBackend.h"

#include <QCoreApplication>

namespace sayvane {

namespace {

class NullCaptureSession final : public CaptureSession {
public:
    InputFormat inputFormat() override { return {}; }
    QString sourceId() const override { return {}; }
    std::optional<Error> start(const InputFormat&, std::uint32_t, BufferHandler, LostHandler) override
    {
        return Error::sayvane(1, QCoreApplication::translate("AudioRecorder", "No audio input device available."));
    }
    void stop() override {}
};

}  // namespace

std::unique_ptr<CaptureSession> NullAudioBackend::createSession() { return std::make_unique<NullCaptureSession>(); }

std::unique_ptr<DeviceWatch> NullAudioBackend::watchDefaultInput(std::function<void()>)
{
    return std::make_unique<DeviceWatch>();
}

}  // namespace sayvane
