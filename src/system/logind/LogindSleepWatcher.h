#pragma once

#include "system/SleepWatcher.h"

#include <QObject>

namespace sayvane::logind {

// systemd-logind's PrepareForSleep signal on the system bus: its `false`
// form is sent after the computer has woken.
class LogindSleepWatcher final : public QObject, public SleepWatcher {
    Q_OBJECT

public:
    BackendInfo backendInfo() const override;
    void start(std::function<void()> onWake) override;

    // Whether the system bus can be reached at all.
    static bool systemBusAvailable();

private slots:
    void onPrepareForSleep(bool start);

private:
    std::function<void()> m_onWake;
};

}  // namespace sayvane::logind
