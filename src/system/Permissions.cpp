#include "system/Permissions.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

namespace sayvane::Permissions {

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
