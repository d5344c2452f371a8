#pragma once

#include <QCoreApplication>
#include <QString>

namespace sayvane {

// The choice of a backend for one service: the backend SAYVANE_BACKENDS
// asks for (empty: none asked for, the chooser picks), and why the service
// has to be its null backend (empty: it need not be, so far).
class ServiceChoice final {
    Q_DECLARE_TR_FUNCTIONS(ServiceChoice)

public:
    // `wanted` "none" turns the service off here and now.
    explicit ServiceChoice(QString wanted);

    QString wanted;
    QString reason;

    // No backend was asked for: the chooser decides by the session.
    bool automatic() const { return wanted.isEmpty(); }
    // The backend `name` may be picked: it was asked for, or none was.
    bool wants(const char* name) const { return wanted.isEmpty() || wanted == QLatin1String(name); }
    // Nothing has ruled a backend out yet.
    bool open() const { return reason.isEmpty(); }

    // The null backend's reason when no backend was picked: the reason
    // found on the way, else the backend asked for that does not exist,
    // else `usual`.
    QString fallback(const QString& usual) const;
};

}  // namespace sayvane
