#pragma once

#include "audio/AudioBackend.h"
#include "config/Config.h"
#include "config/KeyBinding.h"
#include "platform/PlatformServices.h"

#include <QString>
#include <QUrl>

class QWidget;

#include <memory>
#include <optional>

namespace sayvane {

// What the Settings and Welcome windows ask of the desktop: keyboard access
// and what it takes, the input device's name and the folders and pages they
// open. DesktopWindowServices does the real thing; tests derive their own to
// stand in a desktop or to note what a button asked for.
class WindowServices {
public:
    virtual ~WindowServices();

    // Whether the dictation key can be heard now (PermissionProbe).
    virtual bool keyboardAccess() = 0;
    // What that check looks at, as a phrase for the Settings row.
    virtual QString keyboardAccessChecks() { return {}; }
    // Whether keyboard access can come or go while Sayvane runs (on X11 it
    // cannot).
    virtual bool keyboardAccessCanChange() { return true; }

    // The default input device's display name, or nothing.
    virtual std::optional<QString> defaultInputDeviceName() = 0;
    // Whether the key of `choice` is AltGr in the keyboard layout in use
    // now, and so types characters together with other keys.
    virtual bool keyIsAltGr(HotkeyChoice choice);
    // What the user can do while keyboard access is missing.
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
    // A new dictation key is being recorded: the dictation keys do nothing
    // meanwhile and let go of their grabs.
    virtual void pauseDictationKeys(bool paused) { (void)paused; }
    // Whether another program holds the keys of `binding` (its grab fails);
    // false where nothing is grabbed.
    virtual bool bindingTaken(const KeyBinding& binding)
    {
        (void)binding;
        return false;
    }
    // Whether the keys of bindings that are not a modifier alone reach only
    // Sayvane (X11 grabs them) or the focused application too (evdev).
    virtual bool grabsKeys() { return true; }
    // Whether the dictation keys come from the desktop's shortcuts (the
    // GlobalShortcuts portal) and its own settings of them can be opened
    // from here; and opening them.
    virtual bool canChangeKeysInDesktop() { return false; }
    virtual void changeKeysInDesktop() {}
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
// backend).
class DesktopWindowServices final : public WindowServices {
public:
    explicit DesktopWindowServices(PlatformServices platform);

    bool keyboardAccess() override;
    QString keyboardAccessChecks() override;
    bool keyboardAccessCanChange() override;
    std::optional<QString> defaultInputDeviceName() override;
    bool keyIsAltGr(HotkeyChoice choice) override;
    QString keyboardAccessHelp() override;
    void openModelsFolder() override;
    void openUrl(const QUrl& url) override;
    QList<AudioSource> inputSources() override;
    bool canSeeKey(HotkeyChoice key) override;
    void pauseDictationKeys(bool paused) override;
    bool bindingTaken(const KeyBinding& binding) override;
    bool grabsKeys() override;
    bool canChangeKeysInDesktop() override;
    void changeKeysInDesktop() override;
    QString chooseProgram(QWidget* parent, const QString& title, const QString& start) override;

private:
    PlatformServices m_platform;
};

}  // namespace sayvane
