#include "config/AppProfile.h"

#include <QCoreApplication>

namespace sayvane {

AppProfile AppProfile::terminalsProfile()
{
    AppProfile profile;
    profile.name = QCoreApplication::translate("AppProfile", "Terminals");
    profile.terminals = true;
    profile.cleanup = Switch::off;
    profile.trailingSpace = Switch::off;
    return profile;
}

QString rawValue(AppProfile::Switch value)
{
    switch (value) {
    case AppProfile::Switch::on:
        return QStringLiteral("on");
    case AppProfile::Switch::off:
        return QStringLiteral("off");
    case AppProfile::Switch::asDefault:
        break;
    }
    return QStringLiteral("default");
}

}  // namespace sayvane
