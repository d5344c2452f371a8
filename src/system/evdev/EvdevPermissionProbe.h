#pragma once

#include "system/PermissionProbe.h"

#include <QCoreApplication>
#include <QString>

namespace sayvane::evdev {

// Keyboard access under Wayland: at least one keyboard under the input
// folder may be read. That takes membership of the `input` group (or an
// access rule of the desktop's), granted outside Sayvane; without it the
// dictation key comes only through the trigger.
class EvdevPermissionProbe final : public PermissionProbe {
    Q_DECLARE_TR_FUNCTIONS(EvdevPermissionProbe)

public:
    explicit EvdevPermissionProbe(QString folder);

    BackendInfo backendInfo() const override { return {QStringLiteral("evdev"), {}}; }
    bool keyboardAccess() override;
    QString whatItChecks() const override;
    QString howToGrant() const override { return grantText(); }

    // How a user gets keyboard access here, and what it allows.
    static QString grantText();

private:
    QString m_folder;
};

}  // namespace sayvane::evdev
