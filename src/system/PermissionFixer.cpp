#include "system/PermissionFixer.h"

#include "config/Log.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/UserDefaults.h"
#include "system/PermissionProbe.h"
#include "system/Permissions.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace sayvane {

namespace {

// The desktops' sound settings, in order of preference.
struct SoundSettingsTool {
    const char* program;
    QStringList arguments;
};

}  // namespace

PermissionFixer::Effects PermissionFixer::desktopEffects(std::shared_ptr<PermissionProbe> probe)
{
    Effects e;
    e.startDetached = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    e.quit = [] { QCoreApplication::quit(); };
    e.executablePath = [] { return QCoreApplication::applicationFilePath(); };
    e.applicationId = [] { return AppInfo::applicationId(); };
    e.findExecutable = [](const QString& name) { return QStandardPaths::findExecutable(name); };
    e.showHelp = [](const QString& title, const QString& text) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
        box->raise();
        box->activateWindow();
    };
    e.requestMicrophoneAccess = [](std::function<void(bool)> done) {
        Permissions::requestMicrophoneAccess(nullptr, std::move(done));
    };
    e.accessibilityTrusted = [probe](bool prompt) { return probe->keyboardAccess(prompt); };
    e.keyboardAccessHelp = [probe] { return probe->howToGrant(); };
    return e;
}

PermissionFixer::PermissionFixer(Effects effects) : m_effects(std::move(effects)) {}

void PermissionFixer::openSoundSettings()
{
    const SoundSettingsTool tools[] = {
        {"gnome-control-center", {QStringLiteral("sound")}},
        {"systemsettings", {QStringLiteral("kcm_pulseaudio")}},
        {"pavucontrol", {}},
    };
    for (const SoundSettingsTool& tool : tools) {
        const QString path = m_effects.findExecutable(QString::fromLatin1(tool.program));
        if (!path.isEmpty() && m_effects.startDetached(path, tool.arguments))
            return;
    }
    m_effects.showHelp(tr("Microphone"),
                       tr("Open your desktop's sound settings and check that the right input is "
                          "selected and not muted."));
}

void PermissionFixer::showKeyboardHelp()
{
    const QString help = m_effects.keyboardAccessHelp ? m_effects.keyboardAccessHelp() : QString();
    if (!help.isEmpty()) {
        m_effects.showHelp(tr("Keyboard access"), help);
        return;
    }
    m_effects.showHelp(tr("Keyboard access"),
                       tr("Sayvane hears its key and pastes text through the X11 session it runs "
                          "in. Under Wayland it needs access to /dev/input instead. Log in to an "
                          "X11 session (or give Sayvane access to /dev/input), then relaunch "
                          "Sayvane."));
}

void PermissionFixer::relaunch()
{
    const QString executable = m_effects.executablePath();
    // A failure to start is ignored: the application still quits, and the
    // fix completes at its next launch.
    m_effects.startDetached(QStringLiteral("/bin/sh"), relaunchArguments(executable));
    m_effects.quit();
}

QStringList PermissionFixer::relaunchArguments(const QString& executable)
{
    return {QStringLiteral("-c"), QStringLiteral("sleep 0.7; exec \"$0\""), executable};
}

void PermissionFixer::requestMicrophone()
{
    m_effects.requestMicrophoneAccess([](bool) {});
}

void PermissionFixer::openSystemSettings(const QString& pane)
{
    if (pane == kMicrophonePane)
        openSoundSettings();
    else if (pane == kAccessibilityPane)
        showKeyboardHelp();
}

void PermissionFixer::resetAndRelaunch(const QString& service)
{
    if (m_effects.applicationId().isEmpty())
        return;
    Log::log(QStringLiteral("permissions: user triggered fix for ") + service
             + QStringLiteral(" — resetting and relaunching"));
    UserDefaults::setValue(QString::fromLatin1(UserDefaults::kPendingPermissionFix), service);
    // No privacy database exists here, so there is no entry to reset: the
    // relaunch and the fresh request after it are the whole repair.
    relaunch();
}

void PermissionFixer::completePendingFixIfNeeded()
{
    const QString key = QString::fromLatin1(UserDefaults::kPendingPermissionFix);
    if (!UserDefaults::contains(key))
        return;
    const QString service = UserDefaults::stringValue(key);
    UserDefaults::remove(key);

    if (service == kMicrophone) {
        m_effects.requestMicrophoneAccess([this](bool granted) {
            if (!granted)
                openSystemSettings(kMicrophonePane);
        });
    } else if (service == kAccessibility) {
        m_effects.accessibilityTrusted(true);
        Clock& clock = m_effects.clock ? *m_effects.clock : Clock::system();
        clock.singleShot(std::chrono::seconds(1), &m_context, [this] {
            if (!m_effects.accessibilityTrusted(false))
                openSystemSettings(kAccessibilityPane);
        });
    }
}

}  // namespace sayvane
