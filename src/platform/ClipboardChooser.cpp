#include "platform/ClipboardChooser.h"

#include "platform/SessionOffer.h"
#include "system/null/NullBackends.h"

#ifdef SAYVANE_HAVE_X11
#include "system/x11/X11Clipboard.h"
#endif
#ifdef SAYVANE_HAVE_WAYLAND
#include "system/wayland/DataControlClipboard.h"
#include "system/wayland/WaylandConnection.h"
#endif

namespace sayvane {

std::shared_ptr<Clipboard> ClipboardChooser::choose(const SessionOffer& offer)
{
    ServiceChoice choice = offer.choice(QStringLiteral("clipboard"));
#ifdef SAYVANE_HAVE_WAYLAND
    if (choice.open() && choice.wants("data-control")) {
        if (offer.compositor && wayland::DataControlClipboard::isOffered(*offer.compositor))
            return std::make_shared<wayland::DataControlClipboard>(offer.compositor, offer.clock);
        if (choice.wanted == QLatin1String("data-control"))
            choice.reason = offer.compositor ? tr("the compositor offers no clipboard control (wlr data-control)")
                                             : tr("no Wayland compositor to talk to here");
    }
    // Without a seat there is no selection to hand anything to (and weston
    // then even drops XWayland when an X11 program copies).
    if (choice.open() && choice.automatic() && offer.compositor && !offer.compositor->seat())
        choice.reason = tr("the compositor has no seat, so there is no clipboard to hand the text to");
#endif
#ifdef SAYVANE_HAVE_X11
    if (choice.open() && choice.wants("x11")) {
        // Under Wayland the compositor takes the X selection over for its
        // own windows in its own time: the paste waits for it.
        if (offer.session.qtOnX11())
            return std::make_shared<x11::X11Clipboard>(QByteArray(), offer.xwaylandReachable(), offer.clock);
        if (offer.session.kind == Session::Kind::wayland && !offer.xwaylandReachable())
            choice.reason = tr("no clipboard: this desktop lets other programs set it only through XWayland, which "
                               "is not running; nothing can be pasted");
        else
            choice.reason = tr("no X11 clipboard here (the windows run on “%1”); transcripts cannot be handed over")
                                .arg(offer.session.qtPlatform);
    }
#endif
    return std::make_shared<null::NullClipboard>(choice.fallback(offer.noDisplay));
}

}  // namespace sayvane
