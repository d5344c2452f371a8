#pragma once

#include "system/Permissions.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace sayvane {

// What the Settings and Welcome windows ask of the desktop: the permission
// states they show, the permission actions behind their buttons, the input
// device's name and the folders and pages they open. system() does the real
// thing (Permissions, PermissionFixer, AudioRecorder, the models folder);
// tests derive from it to stand in a permission state or to note what a
// button asked for without relaunching the test.
class WindowServices {
public:
    virtual ~WindowServices();

    virtual Permissions::MicrophoneStatus microphoneStatus();
    virtual bool accessibilityTrusted();
    // Checks trust with the desktop's own prompt where it has one.
    virtual void promptAccessibility();

    virtual void requestMicrophone();
    virtual void openSystemSettings(const QString& pane);
    virtual void resetAndRelaunch(const QString& service);

    // The default input device's display name, or nothing.
    virtual std::optional<QString> defaultInputDeviceName();

    virtual void openModelsFolder();
    // Opens an http(s) address of our own making in the browser.
    virtual void openUrl(const QUrl& url);

    static WindowServices& system();
};

}  // namespace sayvane
