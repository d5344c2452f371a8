#pragma once

#include "system/PermissionProbe.h"

#include <QByteArray>

namespace sayvane::x11 {

// Keyboard access on X11: the display opens and offers XInput 2.0 or later
// and XTest. There is no prompt to show.
class X11PermissionProbe final : public PermissionProbe {
public:
    explicit X11PermissionProbe(QByteArray displayName = QByteArray());

    BackendInfo backendInfo() const override { return {QStringLiteral("x11"), {}}; }
    bool keyboardAccess(bool prompt) override;

private:
    QByteArray m_displayName;
};

// What one X display offers Sayvane (empty name: $DISPLAY).
struct DisplayOffer {
    bool reachable = false;
    bool xinput2 = false;
    bool xtest = false;
};
DisplayOffer probeDisplay(const QByteArray& displayName = QByteArray());

}  // namespace sayvane::x11
