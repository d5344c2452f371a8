#pragma once

#include "system/PermissionProbe.h"

#include <QByteArray>
#include <QCoreApplication>

namespace sayvane::x11 {

// Keyboard access on X11: the display opens and offers XInput 2.0 or later,
// whose raw key events reach every client whatever window has the focus.
// Nothing is granted per application, so nothing can be asked for.
class X11PermissionProbe final : public PermissionProbe {
    Q_DECLARE_TR_FUNCTIONS(X11PermissionProbe)

public:
    explicit X11PermissionProbe(QByteArray displayName = QByteArray());

    BackendInfo backendInfo() const override { return {QStringLiteral("x11"), {}}; }
    bool keyboardAccess() override;
    QString whatItChecks() const override;
    QString howToGrant() const override;
    bool canChange() const override { return false; }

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
