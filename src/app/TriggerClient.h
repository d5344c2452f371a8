#pragma once

#include "system/KeyEventSource.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QString>

namespace sayvane {

// The caller's side of TriggerService: what `sayvane --press`, `--release`,
// `--toggle` and `--cancel` do, and how a second Sayvane hands over to the
// one already running.
class TriggerClient final {
    Q_DECLARE_TR_FUNCTIONS(TriggerClient)

public:
    struct Result {
        bool done = false;
        // What went wrong, in words for the user (empty when done).
        QString message;
    };

    // Calls the running Sayvane's Press, Release, Toggle or Cancel.
    static Result send(const QDBusConnection& bus, KeyEventSource::Activation activation);
    // Asks the running Sayvane to open its Settings window.
    static Result openSettings(const QDBusConnection& bus);

    // How long a call may take before the running Sayvane counts as stuck.
    static constexpr int kTimeoutMs = 10000;

private:
    static Result call(const QDBusConnection& bus, const QString& interface, const QString& method,
                       const QVariantList& arguments);
};

}  // namespace sayvane
