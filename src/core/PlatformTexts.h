#pragma once

#include <QCoreApplication>
#include <QString>

namespace sayvane {

// The user-facing texts whose wording depends on the desktop Sayvane runs on
// (they give advice about system settings, keys or install commands). Every
// other text lives beside the code that shows it. Static functions only.
class PlatformTexts final {
    Q_DECLARE_TR_FUNCTIONS(PlatformTexts)

public:
    static QString cancelledSleep() { return tr("Cancelled — computer went to sleep"); }

    static QString keyListenerFailed()
    {
        return tr("Sayvane could not create its keyboard listener. Make sure it runs in an X11 session "
                  "(or has access to /dev/input under Wayland), then relaunch.");
    }

    static QString silentMicrophone()
    {
        return tr("The microphone is delivering pure silence, which usually means the input is muted or "
                  "the wrong input is selected. Check the input in your sound settings, then try again.");
    }

    static QString serverNotFound()
    {
        return tr("whisper-server not found. Install whisper.cpp's whisper-server, or set its path in "
                  "Settings.");
    }

    // `logPathWithTilde` is the real whisper-server.log path with ~ for the home folder.
    static QString serverKeepsCrashing(const QString& logPathWithTilde)
    {
        return tr("whisper-server keeps crashing — see %1").arg(logPathWithTilde);
    }

    static QString welcomeHoldKey() { return tr("hold Right Alt"); }

    static QString fnGlobeTip()
    {
        return tr("Tip: most PC keyboards handle Fn inside the keyboard and never report it; pick another "
                  "key if nothing happens.");
    }

    static QString fnNotSeen()
    {
        return tr("Fn is not offered: its key code lies beyond what the window system reports to programs, so "
                  "it could never start a dictation.");
    }

    // No tray host: what is missing, and how Settings is reached meanwhile.
    static QString noTrayHost(bool gnome)
    {
        return gnome ? tr("GNOME shows tray icons only with the AppIndicator extension: install "
                          "gnome-shell-extension-appindicator and turn it on in Extensions. Until then, "
                          "start Sayvane again from the application menu to open its Settings.")
                     : tr("This desktop shows no tray icons (it has no StatusNotifierItem host or system "
                          "tray). Start Sayvane again from the application menu to open its Settings.");
    }

    static QString localPrivacy()
    {
        return tr("Everything runs on this computer — no audio or text ever leaves the machine.");
    }

    static QString aboutTagline() { return tr("Fast, private dictation for your desktop."); }
};

}  // namespace sayvane
