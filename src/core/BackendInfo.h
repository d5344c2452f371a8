#pragma once

#include <QString>

namespace sayvane {

// What one platform service runs on: the backend's short name ("x11",
// "logind", "pulse", "none", ...) and, when it cannot work here, a sentence
// the user can act on. Shown by `sayvane --check` and logged at start-up.
struct BackendInfo {
    BackendInfo() = default;
    BackendInfo(QString name, QString unavailableReason = {}, QString note = {})
        : name(std::move(name)), unavailableReason(std::move(unavailableReason)), note(std::move(note))
    {}

    QString name;
    QString unavailableReason;
    // What a user should know about a backend that works, but not fully.
    QString note;

    bool isAvailable() const { return unavailableReason.isEmpty(); }
    // "x11", "x11 (<note>)", or "none — <reason>".
    QString describe() const
    {
        if (!isAvailable())
            return name + QStringLiteral(" — ") + unavailableReason;
        return note.isEmpty() ? name : name + QStringLiteral(" (") + note + QLatin1Char(')');
    }
};

// Every platform service says which backend it is and whether it works.
class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;
    virtual BackendInfo backendInfo() const = 0;
};

// The base of a service's null backend: the name "none" and the reason the
// service cannot work here.
template <typename Service>
class NullBackend : public Service {
public:
    explicit NullBackend(QString reason) : m_reason(std::move(reason)) {}
    BackendInfo backendInfo() const override { return {QStringLiteral("none"), m_reason}; }

private:
    QString m_reason;
};

}  // namespace sayvane
