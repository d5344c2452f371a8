// main() for every test executable: one Qt application object for the whole
// run, and each test in a fresh temporary home (see TestHome).
#include "support/TestHome.h"

#include <gtest/gtest.h>

#ifdef SAYVANE_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest does it at build time, without a display) needs
    // no application object.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
#ifdef SAYVANE_TEST_GUI
    // Outside a desktop session, widgets still render off screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // Before the application object, so Qt never sees the real home.
    sayvane::test::TestHome::installForEveryTest();
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
