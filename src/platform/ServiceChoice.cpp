#include "platform/ServiceChoice.h"

namespace sayvane {

ServiceChoice::ServiceChoice(QString wantedBackend) : wanted(std::move(wantedBackend))
{
    if (wanted == QLatin1String("none"))
        reason = tr("turned off by SAYVANE_BACKENDS");
}

QString ServiceChoice::fallback(const QString& usual) const
{
    if (!reason.isEmpty())
        return reason;
    if (!wanted.isEmpty())
        return tr("no backend named “%1” for this service").arg(wanted);
    return usual;
}

}  // namespace sayvane
