#include "system/Permissions.h"

#include "system/x11/X11Display.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

namespace sayvane::Permissions {

bool x11InputAccessAvailable(const QByteArray& displayName)
{
    x11::X11Display display(displayName);
    if (!display.open())
        return false;
    return x11::hasXInput2(display.get()) && x11::hasXTest(display.get());
}

bool accessibilityTrusted() { return x11InputAccessAvailable(QByteArray()); }

bool accessibilityTrustedWithPrompt() { return accessibilityTrusted(); }

MicrophoneStatus microphoneStatus() { return MicrophoneStatus::authorized; }

void requestMicrophoneAccess(QObject* context, std::function<void(bool)> done)
{
    if (!done)
        return;
    QObject* receiver = context ? context : QCoreApplication::instance();
    if (!receiver)
        return;
    QMetaObject::invokeMethod(
        receiver, [done = std::move(done)] { done(true); }, Qt::QueuedConnection);
}

}  // namespace sayvane::Permissions
