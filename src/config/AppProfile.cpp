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

QString rawValue(AppProfile::Output value)
{
    switch (value) {
    case AppProfile::Output::paste:
        return QStringLiteral("paste");
    case AppProfile::Output::copyOnly:
        return QStringLiteral("copy");
    case AppProfile::Output::type:
        return QStringLiteral("type");
    case AppProfile::Output::asDefault:
        break;
    }
    return QStringLiteral("default");
}

std::optional<AppProfile::Output> profileOutputFromRaw(const QString& raw)
{
    using Output = AppProfile::Output;
    for (const Output output : {Output::asDefault, Output::paste, Output::copyOnly, Output::type})
        if (raw == rawValue(output))
            return output;
    return std::nullopt;
}

}  // namespace sayvane
