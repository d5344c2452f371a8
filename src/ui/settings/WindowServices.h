#pragma once

#include "audio/AudioBackend.h"
#include "config/Config.h"
#include "system/Permissions.h"
#include "platform/PlatformServices.h"

#include <QString>
#include <QUrl>

class QWidget;

#include <memory>
#include <optional>

namespace sayvane {

class PermissionFixer;

// What the Settings and Welcome windows ask of the desktop: the permission
// states they show, the permission actions behind their buttons, the input
// device's name and the folders and pages they open. DesktopWindowServices
// does the real thing; tests derive their own to stand in a permission
// state or to note what a button asked for without relaunching the test.
class WindowServices {
public:
    virtual ~WindowServices();

    virtual Permissions::MicrophoneStatus microphoneStatus() = 0;
    virtual bool accessibilityTrusted() = 0;
    // Checks trust with the desktop's own prompt where it has one.
    virtual void promptAccessibility() = 0;

    virtual void requestMicrophone() = 0;
    virtual void openSystemSettings(const QString& pane) = 0;
    virtual void resetAndRelaunch(const QString& service) = 0;

    // The default input device's display name, or nothing.
    virtual std::optional<QString> defaultInputDeviceName() = 0;
    // Whether the key of `choice` is AltGr in the keyboard layout in use
    // now, and so types characters together with other keys.
    virtual bool keyIsAltGr(HotkeyChoice choice);
    // How keyboard access is granted here, where that takes more than the
    // permission rows' usual advice (empty then).
    virtual QString keyboardAccessHelp() { return {}; }

    virtual void openModelsFolder() = 0;
    // Opens an http(s) address of our own making in the browser.
    virtual void openUrl(const QUrl& url) = 0;

    // The input devices the user can choose from (monitors left out).
    virtual QList<AudioSource> inputSources() { return {}; }
    // Whether the key listener of this session can see `key` at all.
    virtual bool canSeeKey(HotkeyChoice key)
    {
        (void)key;
        return true;
    }
    // Asks the user for a program file (a file chooser titled `title`,
    // starting at `start`); empty when the chooser was cancelled.
    virtual QString chooseProgram(QWidget* parent, const QString& title, const QString& start)
    {
        (void)parent;
        (void)title;
        (void)start;
        return {};
    }
};

// The windows' services over the platform's (keyboard access, the audio
// backend) and the permission fixer.
class DesktopWindowServices final : public WindowServices {
public:
    DesktopWindowServices(PlatformServices platform, std::shared_ptr<PermissionFixer> fixer);

    Permissions::MicrophoneStatus microphoneStatus() override;
    bool accessibilityTrusted() override;
    void promptAccessibility() override;
    void requestMicrophone() override;
    void openSystemSettings(const QString& pane) override;
    void resetAndRelaunch(const QString& service) override;
    std::optional<QString> defaultInputDeviceName() override;
    bool keyIsAltGr(HotkeyChoice choice) override;
    QString keyboardAccessHelp() override;
    void openModelsFolder() override;
    void openUrl(const QUrl& url) override;
    QList<AudioSource> inputSources() override;
    bool canSeeKey(HotkeyChoice key) override;
    QString chooseProgram(QWidget* parent, const QString& title, const QString& start) override;

private:
    PlatformServices m_platform;
    std::shared_ptr<PermissionFixer> m_fixer;
};

}  // namespace sayvane
