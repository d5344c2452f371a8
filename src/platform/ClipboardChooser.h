#pragma once

#include <QCoreApplication>

#include <memory>

namespace sayvane {

class Clipboard;
class SessionOffer;

// The clipboard: data-control where the compositor offers it (it works
// whatever window has the focus), else the X selections when Qt draws on
// the X display (on GNOME, XWayland's clipboard reaches native windows too).
class ClipboardChooser final {
    Q_DECLARE_TR_FUNCTIONS(ClipboardChooser)

public:
    static std::shared_ptr<Clipboard> choose(const SessionOffer& offer);
};

}  // namespace sayvane
