#include "ui/settings/WindowServices.h"

#include "models/WhisperModel.h"
#include "system/HotkeyMonitor.h"
#include "system/PermissionFixer.h"

#include <QDesktopServices>
#include <QFileDialog>

namespace sayvane {

WindowServices::~WindowServices() = default;

bool WindowServices::keyIsAltGr(HotkeyChoice) { return false; }

DesktopWindowServices::DesktopWindowServices(PlatformServices platform, std::shared_ptr<PermissionFixer> fixer)
    : m_platform(std::move(platform)), m_fixer(std::move(fixer))
{
}

Permissions::MicrophoneStatus DesktopWindowServices::microphoneStatus() { return Permissions::microphoneStatus(); }

bool DesktopWindowServices::accessibilityTrusted() { return m_platform.permissions->keyboardAccess(false); }

void DesktopWindowServices::promptAccessibility() { m_platform.permissions->keyboardAccess(true); }

void DesktopWindowServices::requestMicrophone() { m_fixer->requestMicrophone(); }

void DesktopWindowServices::openSystemSettings(const QString& pane) { m_fixer->openSystemSettings(pane); }

void DesktopWindowServices::resetAndRelaunch(const QString& service) { m_fixer->resetAndRelaunch(service); }

std::optional<QString> DesktopWindowServices::defaultInputDeviceName()
{
    return m_platform.audio->defaultInputDeviceName();
}

bool DesktopWindowServices::keyIsAltGr(HotkeyChoice choice)
{
    // A key source of its own, which only looks at the keyboard layout.
    const std::unique_ptr<KeyEventSource> source = m_platform.makeKeySource ? m_platform.makeKeySource() : nullptr;
    return source && source->isAltGr(HotkeyMonitor::evdevCode(choice));
}
QString DesktopWindowServices::keyboardAccessHelp() { return m_platform.permissions->howToGrant(); }

void DesktopWindowServices::openModelsFolder() { sayvane::openModelsFolder(); }

void DesktopWindowServices::openUrl(const QUrl& url)
{
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        QDesktopServices::openUrl(url);
}

QList<AudioSource> DesktopWindowServices::inputSources() { return m_platform.audio->sources(); }

bool DesktopWindowServices::canSeeKey(HotkeyChoice key)
{
    if (!m_platform.makeKeySource)
        return true;
    const std::unique_ptr<KeyEventSource> source = m_platform.makeKeySource();
    return !source || source->canSee(HotkeyMonitor::evdevCode(key));
}

QString DesktopWindowServices::chooseProgram(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getOpenFileName(parent, title, start);
}

}  // namespace sayvane
