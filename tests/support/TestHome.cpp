#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

namespace sayvane::test {

namespace {

const char* const kVariables[4] = {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"};
TestHome* g_current = nullptr;

class PerTestHome final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_home = new TestHome;
        g_current = m_home;
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        g_current = nullptr;
        delete m_home;
        m_home = nullptr;
    }
    TestHome* m_home = nullptr;
};

}  // namespace

TestHome::TestHome() : m_dir(QDir::tempPath() + QStringLiteral("/sayvane-home-XXXXXX"))
{
    for (int i = 0; i < 4; ++i) {
        m_wasSet[i] = qEnvironmentVariableIsSet(kVariables[i]);
        m_saved[i] = qgetenv(kVariables[i]);
    }
    const QString home = m_dir.path();
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home + QStringLiteral("/.local/state")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
}

TestHome::~TestHome()
{
    for (int i = 0; i < 4; ++i) {
        if (m_wasSet[i])
            qputenv(kVariables[i], m_saved[i]);
        else
            qunsetenv(kVariables[i]);
    }
}

void TestHome::installForEveryTest() { ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestHome); }

TestHome* TestHome::current() { return g_current; }

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Sleeps a few milliseconds between checks: a tighter poll here starved
    // the programs the tests drive on a loaded two-core machine.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(4);
    }
    return true;
}

QString helperPath(const QString& program)
{
    QString folder = qEnvironmentVariable("SAYVANE_TEST_HELPERS");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../support");
    return QDir::cleanPath(folder + QLatin1Char('/') + program);
}

}  // namespace sayvane::test
