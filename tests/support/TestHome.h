#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace sayvane::test {

// Points HOME and XDG_DATA_HOME / XDG_STATE_HOME / XDG_CONFIG_HOME at a fresh
// temporary folder for the lifetime of the object, and restores them after.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path() const { return m_dir.path(); }

    // Registers a GoogleTest listener that gives every test its own TestHome.
    static void installForEveryTest();
    // The TestHome of the running test (null outside a test).
    static TestHome* current();

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[4];
    bool m_wasSet[4] = {};
};

// Runs the Qt event loop until `done` returns true or `timeoutMs` passes.
// Returns whether `done` became true.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Folder holding the helper programs built from tests/support.
QString helperPath(const QString& program);

}  // namespace sayvane::test
