#pragma once

#include "system/PermissionProbe.h"

#include <QCoreApplication>

namespace sayvane::portal {

// Keyboard access where the desktop's GlobalShortcuts portal gives the
// dictation keys: nothing of the keyboard is read, so there is always
// access, and nothing to grant.
class GlobalShortcutsPermissionProbe final : public PermissionProbe {
    Q_DECLARE_TR_FUNCTIONS(GlobalShortcutsPermissionProbe)

public:
    BackendInfo backendInfo() const override { return {QStringLiteral("portal"), {}, {}}; }
    bool keyboardAccess() override { return true; }
    QString whatItChecks() const override { return tr("the desktop's global shortcuts (the GlobalShortcuts portal)"); }
    QString howToGrant() const override { return {}; }
    bool canChange() const override { return false; }
};

}  // namespace sayvane::portal
