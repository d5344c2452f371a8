#include "ui/settings/WindowServices.h"

#include "audio/AudioRecorder.h"
#include "models/WhisperModel.h"
#include "system/PermissionFixer.h"

#include <QDesktopServices>

namespace sayvane {

WindowServices::~WindowServices() = default;

Permissions::MicrophoneStatus WindowServices::microphoneStatus() { return Permissions::microphoneStatus(); }

bool WindowServices::accessibilityTrusted() { return Permissions::accessibilityTrusted(); }

void WindowServices::promptAccessibility() { Permissions::accessibilityTrustedWithPrompt(); }

void WindowServices::requestMicrophone() { PermissionFixer::requestMicrophone(); }

void WindowServices::openSystemSettings(const QString& pane) { PermissionFixer::openSystemSettings(pane); }

void WindowServices::resetAndRelaunch(const QString& service) { PermissionFixer::resetAndRelaunch(service); }

std::optional<QString> WindowServices::defaultInputDeviceName() { return AudioRecorder::defaultInputDeviceName(); }

void WindowServices::openModelsFolder() { sayvane::openModelsFolder(); }

void WindowServices::openUrl(const QUrl& url)
{
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        QDesktopServices::openUrl(url);
}

WindowServices& WindowServices::system()
{
    static WindowServices services;
    return services;
}

}  // namespace sayvane
