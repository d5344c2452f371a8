#include "system/PermissionFixer.h"

#include "config/Log.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/UserDefaults.h"
#include "system/Permissions.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

namespace sayvane::PermissionFixer {

namespace {

Hooks defaultHooks()
{
    Hooks h;
    h.startDetached = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    h.quit = [] { QCoreApplication::quit(); };
    h.executablePath = [] { return QCoreApplication::applicationFilePath(); };
    h.applicationId = [] { return AppInfo::applicationId(); };
    h.findExecutable = [](const QString& name) { return QStandardPaths::findExecutable(name); };
    h.showHelp = [](const QString& title, const QString& text) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
        box->raise();
        box->activateWindow();
    };
    h.requestMicrophoneAccess = [](std::function<void(bool)> done) {
        Permissions::requestMicrophoneAccess(nullptr, std::move(done));
    };
    h.accessibilityTrusted = [](bool prompt) {
        return prompt ? Permissions::accessibilityTrustedWithPrompt()
                      : Permissions::accessibilityTrusted();
    };
    return h;
}

Hooks& current()
{
    static Hooks h = defaultHooks();
    return h;
}

// The desktops' sound settings, in order of preference.
struct SoundSettingsTool {
    const char* program;
    QStringList arguments;
};

void openSoundSettings()
{
    const SoundSettingsTool tools[] = {
        {"gnome-control-center", {QStringLiteral("sound")}},
        {"systemsettings", {QStringLiteral("kcm_pulseaudio")}},
        {"pavucontrol", {}},
    };
    for (const SoundSettingsTool& tool : tools) {
        const QString path = current().findExecutable(QString::fromLatin1(tool.program));
        if (!path.isEmpty() && current().startDetached(path, tool.arguments))
            return;
    }
    current().showHelp(
        QStringLiteral("Microphone"),
        QStringLiteral("Open your desktop's sound settings and check that the right input is "
                       "selected and not muted."));
}

void showKeyboardHelp()
{
    current().showHelp(
        QStringLiteral("Keyboard access"),
        QStringLiteral("Sayvane hears its key and pastes text through the X11 session it runs "
                       "in. Under Wayland it needs access to /dev/input instead. Log in to an "
                       "X11 session (or give Sayvane access to /dev/input), then relaunch "
                       "Sayvane."));
}

void relaunch()
{
    const QString executable = current().executablePath();
    // A failure to start is ignored: the application still quits, and the
    // fix completes at its next launch.
    current().startDetached(QStringLiteral("/bin/sh"), relaunchArguments(executable));
    current().quit();
}

}  // namespace

Hooks& hooks() { return current(); }

void resetHooks() { current() = defaultHooks(); }

QStringList relaunchArguments(const QString& executable)
{
    return {QStringLiteral("-c"), QStringLiteral("sleep 0.7; exec \"$0\""), executable};
}

void requestMicrophone()
{
    current().requestMicrophoneAccess([](bool) {});
}

void openSystemSettings(const QString& pane)
{
    if (pane == kMicrophonePane)
        openSoundSettings();
    else if (pane == kAccessibilityPane)
        showKeyboardHelp();
}

void resetAndRelaunch(const QString& service)
{
    if (current().applicationId().isEmpty())
        return;
    Log::log(QStringLiteral("permissions: user triggered fix for ") + service
             + QStringLiteral(" — resetting and relaunching"));
    UserDefaults::setValue(QString::fromLatin1(UserDefaults::kPendingPermissionFix), service);
    // No privacy database exists here, so there is no entry to reset: the
    // relaunch and the fresh request after it are the whole repair.
    relaunch();
}

void completePendingFixIfNeeded()
{
    const QString key = QString::fromLatin1(UserDefaults::kPendingPermissionFix);
    if (!UserDefaults::contains(key))
        return;
    const QString service = UserDefaults::stringValue(key);
    UserDefaults::remove(key);

    if (service == kMicrophone) {
        current().requestMicrophoneAccess([](bool granted) {
            if (!granted)
                openSystemSettings(kMicrophonePane);
        });
    } else if (service == kAccessibility) {
        current().accessibilityTrusted(true);
        Clock& clock = current().clock ? *current().clock : Clock::system();
        clock.singleShot(std::chrono::seconds(1), QCoreApplication::instance(), [] {
            if (!current().accessibilityTrusted(false))
                openSystemSettings(kAccessibilityPane);
        });
    }
}

}  // namespace sayvane::PermissionFixer
