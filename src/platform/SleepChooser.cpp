#include "platform/SleepChooser.h"

#include "platform/SessionOffer.h"
#include "system/logind/LogindSleepWatcher.h"
#include "system/null/NullBackends.h"

namespace sayvane {

std::shared_ptr<SleepWatcher> SleepChooser::choose(const SessionOffer& offer)
{
    ServiceChoice choice = offer.choice(QStringLiteral("sleep"));
    const QString noBus = tr("the system bus cannot be reached, so a wake from sleep goes unnoticed");
    if (choice.open() && choice.wants("logind")) {
        if (logind::LogindSleepWatcher::systemBusAvailable())
            return std::make_shared<logind::LogindSleepWatcher>();
        choice.reason = noBus;
    }
    return std::make_shared<null::NullSleepWatcher>(choice.fallback(noBus));
}

}  // namespace sayvane
