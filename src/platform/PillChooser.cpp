#include "platform/PillChooser.h"

#include "platform/SessionOffer.h"
#include "system/null/NullBackends.h"

#ifdef SAYVANE_HAVE_X11
#include "system/x11/X11PillPlacement.h"
#endif

namespace sayvane {

std::shared_ptr<PillPlacement> PillChooser::choose(const SessionOffer& offer)
{
    ServiceChoice choice = offer.choice(QStringLiteral("pill"));
    const Session& session = offer.session;
#ifdef SAYVANE_HAVE_X11
    if (choice.open() && choice.wants("x11") && session.qtOnX11())
        return std::make_shared<x11::X11PillPlacement>();
#endif
    // A native Wayland window cannot float above the others without taking
    // the focus (and Qt has no layer shell here).
    if (choice.automatic() && session.kind == Session::Kind::wayland && !session.qtOnX11() && !session.qtOffscreen())
        choice.reason = tr("without XWayland the pill cannot float above other windows here");
    if (choice.open() && (choice.wanted == QLatin1String("standard") || (choice.automatic() && !session.qtOffscreen())))
        return std::shared_ptr<PillPlacement>(&PillPlacement::standard(), [](PillPlacement*) {});
    return std::make_shared<null::NullPillPlacement>(choice.fallback(tr("no screen to show the pill on")));
}

}  // namespace sayvane
