#pragma once

#include <QCoreApplication>

#include <memory>

namespace sayvane {

class SleepWatcher;
class SessionOffer;

// Wake from sleep: logind's PrepareForSleep on the system bus.
class SleepChooser final {
    Q_DECLARE_TR_FUNCTIONS(SleepChooser)

public:
    static std::shared_ptr<SleepWatcher> choose(const SessionOffer& offer);
};

}  // namespace sayvane
