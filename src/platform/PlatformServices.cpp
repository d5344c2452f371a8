#include "platform/PlatformServices.h"

#include "config/Log.h"

namespace sayvane {

QStringList PlatformServices::describe() const
{
    QStringList lines;
    lines << QStringLiteral("session: ") + session.describe();
    lines << QStringLiteral("keys: ") + keys.describe();
    lines << QStringLiteral("paste: ") + input->backendInfo().describe();
    lines << QStringLiteral("clipboard: ") + clipboard->backendInfo().describe();
    lines << QStringLiteral("pill: ") + pill->backendInfo().describe();
    lines << QStringLiteral("permissions: ") + permissions->backendInfo().describe();
    lines << QStringLiteral("sleep: ") + sleep->backendInfo().describe();
    lines << QStringLiteral("audio: ") + audio->backendInfo().describe();
    lines << QStringLiteral("notices: ") + notifier->backendInfo().describe();
    return lines;
}

void PlatformServices::log() const
{
    struct Service {
        const char* area;
        const char* name;
        BackendInfo info;
    };
    const Service all[] = {
        {"hotkey", "keys", keys},
        {"insert", "paste", input->backendInfo()},
        {"insert", "clipboard", clipboard->backendInfo()},
        {"app", "pill", pill->backendInfo()},
        {"permissions", "permissions", permissions->backendInfo()},
        {"app", "sleep", sleep->backendInfo()},
        {"audio", "audio", audio->backendInfo()},
        {"app", "notices", notifier->backendInfo()},
    };
    QStringList names;
    for (const Service& service : all)
        names << QString::fromLatin1(service.name) + QLatin1Char(' ') + service.info.name;
    Log::log(QStringLiteral("app: session ") + session.describe() + QStringLiteral(" — ")
             + names.join(QStringLiteral(", ")));
    if (keys.isAvailable())
        Log::log(QStringLiteral("hotkey: key source ") + keys.describe());
    for (const Service& service : all) {
        if (!service.info.isAvailable())
            Log::log(QString::fromLatin1(service.area) + QStringLiteral(": no ") + QString::fromLatin1(service.name)
                     + QStringLiteral(" — ") + service.info.unavailableReason);
    }
}

}  // namespace sayvane
