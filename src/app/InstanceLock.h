#pragma once

#include <QString>

namespace sayvane {

// One Sayvane per user and display, whether or not there is a session bus:
// an advisory lock (flock) on a file in $XDG_RUNTIME_DIR named after the
// display. The kernel lets it go when the process ends, however it ends, so
// a crash never leaves a stale lock behind. The bus name comes on top of it
// (TriggerService), for reaching the running one.
class InstanceLock final {
public:
    enum class Outcome {
        acquired,       // this is the one Sayvane of this user and display
        heldElsewhere,  // another Sayvane holds it: holderPid() says which
        unavailable,    // the file could not be made or locked: problem()
    };

    // The lock at `path`; defaultPath() when empty.
    explicit InstanceLock(QString path = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock without waiting, and keeps it until destroyed.
    Outcome acquire();

    // The process id the holder wrote into the file; 0 when unknown.
    qint64 holderPid() const { return m_holderPid; }
    const QString& problem() const { return m_problem; }
    const QString& path() const { return m_path; }

    // <$XDG_RUNTIME_DIR, or the state folder without one>/sayvane-<display>.lock,
    // the display being $WAYLAND_DISPLAY, else $DISPLAY.
    static QString defaultPath();

private:
    QString m_path;
    int m_fd = -1;
    qint64 m_holderPid = 0;
    QString m_problem;
};

}  // namespace sayvane
