#pragma once

#include <QCoreApplication>

#include <memory>

namespace sayvane {

class AudioBackend;
class SessionOffer;

// The sound server: PulseAudio (or PipeWire's PulseAudio server).
class AudioChooser final {
    Q_DECLARE_TR_FUNCTIONS(AudioChooser)

public:
    static std::shared_ptr<AudioBackend> choose(const SessionOffer& offer);
};

}  // namespace sayvane
