#pragma once

// Busy processes beside a test, for what must hold on a loaded computer,
// and the sizes such a test takes from its environment.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace sayvane::test {

// The positive number in the variable `name`, or `fallback`.
inline int positiveFromEnvironment(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Busy processes that keep the CPUs they may use occupied while they live.
class BusyLoad {
public:
    explicit BusyLoad(int processes)
    {
        for (int i = 0; i < processes; ++i) {
            auto busy = std::make_unique<QProcess>();
            busy->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            m_busy.push_back(std::move(busy));
        }
    }
    ~BusyLoad()
    {
        for (auto& busy : m_busy) {
            busy->kill();
            busy->waitForFinished(3000);
        }
    }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> m_busy;
};

}  // namespace sayvane::test
