#pragma once

#include <QCoreApplication>

#include <memory>

namespace sayvane {

class PillPlacement;
class SessionOffer;

// The pill's window: an override-redirect X11 window where Qt draws on the
// X display, else a standard window where one can float above the others.
class PillChooser final {
    Q_DECLARE_TR_FUNCTIONS(PillChooser)

public:
    static std::shared_ptr<PillPlacement> choose(const SessionOffer& offer);
};

}  // namespace sayvane
