#pragma once

#include <QString>

namespace sayvane {

// The user-facing texts whose wording depends on the desktop Sayvane runs on
// (they give advice about system settings, keys or install commands). Every
// other text lives beside the code that shows it.
namespace PlatformTexts {

inline QString cancelledSleep() { return QStringLiteral("Cancelled — computer went to sleep"); }

inline QString keyListenerFailed()
{
    return QStringLiteral(
        "Sayvane could not create its keyboard listener. Make sure it runs in an X11 session "
        "(or has access to /dev/input under Wayland), then relaunch.");
}

inline QString silentMicrophone()
{
    return QStringLiteral(
        "The microphone is delivering pure silence, which usually means the input is muted or "
        "the wrong input is selected. Check the input in your sound settings, then try again.");
}

inline QString accessibilityStillMissing()
{
    return QStringLiteral(
        "Sayvane still cannot listen to the keyboard. Global keys need an X11 session (or access "
        "to /dev/input under Wayland). Log in to such a session, then relaunch Sayvane.");
}

inline QString serverNotFound()
{
    return QStringLiteral(
        "whisper-server not found. Install whisper.cpp's whisper-server, or set its path in "
        "Settings.");
}

// `logPathWithTilde` is the real whisper-server.log path with ~ for the home folder.
inline QString serverKeepsCrashing(const QString& logPathWithTilde)
{
    return QStringLiteral("whisper-server keeps crashing — see ") + logPathWithTilde;
}

inline QString hotkeyRightOption() { return QStringLiteral("Right Alt"); }
inline QString hotkeyRightCommand() { return QStringLiteral("Right Super"); }
inline QString hotkeyRightControl() { return QStringLiteral("Right Ctrl"); }
inline QString hotkeyFnGlobe() { return QStringLiteral("Fn (if your keyboard reports it)"); }

inline QString welcomeHoldKey() { return QStringLiteral("hold Right Alt"); }

inline QString fnGlobeTip()
{
    return QStringLiteral(
        "Tip: most PC keyboards handle Fn inside the keyboard and never report it; pick another "
        "key if nothing happens.");
}

inline QString permissionsFooter()
{
    return QStringLiteral(
        "“Fix” relaunches Sayvane and checks again — if keys still are not heard, log in to an "
        "X11 session or give Sayvane access to /dev/input.");
}

inline QString localPrivacy()
{
    return QStringLiteral(
        "Everything runs on this computer — no audio or text ever leaves the machine.");
}

inline QString aboutTagline() { return QStringLiteral("Fast, private dictation for your desktop."); }

}  // namespace PlatformTexts

}  // namespace sayvane
