#include "platform/AudioChooser.h"

#include "audio/null/NullAudioBackend.h"
#include "platform/SessionOffer.h"

#ifdef SAYVANE_HAVE_PULSEAUDIO
#include "audio/pulse/PulseAudioBackend.h"
#endif

namespace sayvane {

std::shared_ptr<AudioBackend> AudioChooser::choose(const SessionOffer& offer)
{
    const ServiceChoice choice = offer.choice(QStringLiteral("audio"));
#ifdef SAYVANE_HAVE_PULSEAUDIO
    if (choice.open() && choice.wants("pulse"))
        return std::make_shared<pulse::PulseAudioBackend>();
#endif
    return std::make_shared<NullAudioBackend>(
        choice.fallback(tr("this build has no PulseAudio support; rebuild with SAYVANE_WITH_PULSEAUDIO=ON")));
}

}  // namespace sayvane
