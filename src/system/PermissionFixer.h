#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace sayvane {

class Clock;
class PermissionProbe;

// Repairs a permission that looks granted yet does not work, with one click:
// it remembers which one ("pendingPermissionFix" in the user defaults),
// relaunches Sayvane, and at the next launch asks for the permission again,
// opening the matching settings when it is still missing. Also the small
// permission actions of the Settings and Welcome windows.
//
// This desktop keeps no per-application privacy database, so there is no
// entry to reset; "opening a pane" opens the desktop's sound settings for
// the microphone and a short help dialog for keyboard access.
class PermissionFixer final {
    Q_DECLARE_TR_FUNCTIONS(PermissionFixer)

public:
    static inline const QString kMicrophone = QStringLiteral("Microphone");
    static inline const QString kAccessibility = QStringLiteral("Accessibility");
    static inline const QString kMicrophonePane = QStringLiteral("Privacy_Microphone");
    static inline const QString kAccessibilityPane = QStringLiteral("Privacy_Accessibility");

    // The outside effects of the operations.
    struct Effects {
        // Starts a program detached (not waited for); false when it could not start.
        std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
        // Ends the application through its normal termination.
        std::function<void()> quit;
        // The executable to start again.
        std::function<QString()> executablePath;
        // The application identifier; empty means none.
        std::function<QString()> applicationId;
        // Finds a program on PATH; empty when there is none.
        std::function<QString(const QString& name)> findExecutable;
        // Shows a short, non-modal help dialog.
        std::function<void(const QString& title, const QString& text)> showHelp;
        std::function<void(std::function<void(bool granted)>)> requestMicrophoneAccess;
        std::function<bool(bool prompt)> accessibilityTrusted;
        // How keyboard access is granted here, when the probe says more than
        // the usual help (null or empty: the usual help).
        std::function<QString()> keyboardAccessHelp;
        // Timers of the delayed accessibility check (null: Clock::system()).
        Clock* clock = nullptr;
    };

    // The real effects on this desktop, with keyboard access from `probe`.
    static Effects desktopEffects(std::shared_ptr<PermissionProbe> probe);

    explicit PermissionFixer(Effects effects);

    // Asks for microphone access; the answer is ignored.
    void requestMicrophone();
    // kMicrophonePane or kAccessibilityPane; any other name does nothing.
    void openSystemSettings(const QString& pane);
    // kMicrophone or kAccessibility: logs, remembers the service, relaunches.
    void resetAndRelaunch(const QString& service);
    // At launch: finishes a fix remembered by resetAndRelaunch.
    void completePendingFixIfNeeded();

    // The effects in use; tests may change them between calls.
    Effects& effects() { return m_effects; }

    // The command that starts `executable` again 0.7 s from now. The path is
    // an argument of its own ("$0" of the shell), never part of the shell's text.
    static QStringList relaunchArguments(const QString& executable);

private:
    void openSoundSettings();
    void showKeyboardHelp();
    void relaunch();

    Effects m_effects;
    // Context of the delayed check: it does not run once the fixer is gone.
    QObject m_context;
};

}  // namespace sayvane
