#include "ui/settings/WindowServices.h"

#include "models/WhisperModel.h"
#include "system/HotkeyMonitor.h"
#include "system/portal/GlobalShortcutsSettings.h"

#include <QDesktopServices>
#include <QFileDialog>

namespace sayvane {

WindowServices::~WindowServices() = default;

bool WindowServices::keyIsAltGr(HotkeyChoice) { return false; }

DesktopWindowServices::DesktopWindowServices(PlatformServices platform) : m_platform(std::move(platform)) {}

bool DesktopWindowServices::keyboardAccess() { return m_platform.permissions->keyboardAccess(); }

QString DesktopWindowServices::keyboardAccessChecks() { return m_platform.permissions->whatItChecks(); }

bool DesktopWindowServices::keyboardAccessCanChange() { return m_platform.permissions->canChange(); }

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

void DesktopWindowServices::pauseDictationKeys(bool paused) { HotkeyMonitor::pauseAll(paused); }

bool DesktopWindowServices::bindingTaken(const KeyBinding& binding)
{
    // The desktop decides the portal's keys: nothing to try, and a session
    // of the portal's would be opened for nothing.
    if (binding.isModifierAlone() || !m_platform.makeKeySource || m_platform.keys.name == QLatin1String("portal"))
        return false;
    // A grab of its own, let go at once; ours are off while recording.
    const std::unique_ptr<KeyEventSource> source = m_platform.makeKeySource();
    if (!source || !source->open())
        return false;
    return !source->grab({binding}).isEmpty();
}

bool DesktopWindowServices::grabsKeys()
{
    const std::unique_ptr<KeyEventSource> source = m_platform.makeKeySource ? m_platform.makeKeySource() : nullptr;
    return source && source->grabsKeys();
}

bool DesktopWindowServices::canChangeKeysInDesktop()
{
    return m_platform.keys.name == QLatin1String("portal") && portal::GlobalShortcutsSettings::find().exists();
}

void DesktopWindowServices::changeKeysInDesktop()
{
    portal::GlobalShortcutsSettings::open(portal::GlobalShortcutsSettings::find());
}

QString DesktopWindowServices::chooseProgram(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getOpenFileName(parent, title, start);
}

}  // namespace sayvane
