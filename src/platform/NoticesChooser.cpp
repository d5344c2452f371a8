#include "platform/NoticesChooser.h"

#include "platform/SessionOffer.h"
#include "system/PillPlacement.h"
#include "system/freedesktop/FreedesktopNotifier.h"
#include "system/null/NullBackends.h"
#include "system/window/WindowNotifier.h"

#include <QDBusConnection>

namespace sayvane {

std::shared_ptr<Notifier> NoticesChooser::choose(const SessionOffer& offer, const PillPlacement& pill)
{
    ServiceChoice choice = offer.choice(QStringLiteral("notices"));
    const QString noScreen = tr("no screen to show notices on");
    std::shared_ptr<Notifier> window;
    if (!offer.session.qtOffscreen() && offer.session.kind != Session::Kind::none)
        window = std::make_shared<window::WindowNotifier>(
            pill.bypassWindowManager(), offer.session.qtPlatform.startsWith(QLatin1String("wayland")));
    if (choice.open() && choice.wants("freedesktop")) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        // A service that does not answer now may come up later (the
        // desktop's own, started after us): the window stands in for it
        // until then, and is what --check names.
        if (bus.isConnected())
            return std::make_shared<freedesktop::FreedesktopNotifier>(
                bus, window, freedesktop::FreedesktopNotifier::serviceAnswers(bus));
        if (!choice.automatic())
            choice.reason = tr("the session bus cannot be reached, so there is no notification service");
    }
    if (choice.open() && choice.wants("window")) {
        if (window)
            return window;
        choice.reason = noScreen;
    }
    return std::make_shared<null::NullNotifier>(choice.fallback(noScreen));
}

}  // namespace sayvane
