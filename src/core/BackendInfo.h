#pragma once

#include <QString>

namespace sayvane {

// What one platform service runs on: the backend's short name ("x11",
// "logind", "pulse", "none", ...) and, when it cannot work here, a sentence
// the user can act on. Shown by `sayvane --check` and logged at start-up.
struct BackendInfo {
    QString name;
    QString unavailableReason;

    bool isAvailable() const { return unavailableReason.isEmpty(); }
    // "x11", or "none — <reason>".
    QString describe() const
    {
        return isAvailable() ? name : name + QStringLiteral(" — ") + unavailableReason;
    }
};

// Every platform service says which backend it is and whether it works.
class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;
    virtual BackendInfo backendInfo() const = 0;
};

}  // namespace sayvane
