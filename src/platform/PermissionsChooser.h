#pragma once

#include <QCoreApplication>

#include <memory>

namespace sayvane {

class PermissionProbe;
struct BackendInfo;
class SessionOffer;

// Keyboard access, probed the way the chosen key source needs it.
class PermissionsChooser final {
    Q_DECLARE_TR_FUNCTIONS(PermissionsChooser)

public:
    static std::shared_ptr<PermissionProbe> choose(const SessionOffer& offer, const BackendInfo& keys);
};

}  // namespace sayvane
