#pragma once

#include <QCoreApplication>

#include <memory>

namespace sayvane {

class Notifier;
class PillPlacement;
class SessionOffer;

// Notices: the desktop's notification service, with a window that never
// takes the focus for when none runs (placed the way `pill` places the pill).
class NoticesChooser final {
    Q_DECLARE_TR_FUNCTIONS(NoticesChooser)

public:
    static std::shared_ptr<Notifier> choose(const SessionOffer& offer, const PillPlacement& pill);
};

}  // namespace sayvane
