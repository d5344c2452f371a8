#include "platform/PlatformLoader.h"

#include "platform/AudioChooser.h"
#include "platform/ClipboardChooser.h"
#include "platform/KeysChooser.h"
#include "platform/NoticesChooser.h"
#include "platform/PasteChooser.h"
#include "platform/PermissionsChooser.h"
#include "platform/PillChooser.h"
#include "platform/SessionOffer.h"
#include "platform/SleepChooser.h"

namespace sayvane {

QMap<QString, QString> PlatformLoader::parseOverrides(const QString& text)
{
    QMap<QString, QString> map;
    for (const QString& entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString service = entry.section(QLatin1Char('='), 0, 0).trimmed();
        const QString backend = entry.section(QLatin1Char('='), 1).trimmed();
        if (!service.isEmpty())
            map.insert(service, backend);
    }
    return map;
}

PlatformServices PlatformLoader::load(Clock& clock, Use use)
{
    return load(Session::detect(), clock, qEnvironmentVariable(kOverrideVariable), use);
}

PlatformServices PlatformLoader::load(const Session& session, Clock& clock, const QString& overrides, Use use)
{
    SessionOffer offer(session, clock, parseOverrides(overrides));
    offer.lookOnly = use == Use::look;
    PlatformServices services;
    services.session = session;
    KeysChooser::Result keys = KeysChooser::choose(offer);
    services.makeKeySource = std::move(keys.makeKeySource);
    services.keys = keys.info;
    services.clipboard = ClipboardChooser::choose(offer);
    services.input = PasteChooser::choose(offer, services.clipboard->backendInfo().isAvailable());
    services.typer = PasteChooser::typer(offer, services.input);
    services.pill = PillChooser::choose(offer);
    services.permissions = PermissionsChooser::choose(offer, services.keys);
    services.sleep = SleepChooser::choose(offer);
    services.audio = AudioChooser::choose(offer);
    services.notifier = NoticesChooser::choose(offer, *services.pill);
    return services;
}

}  // namespace sayvane
