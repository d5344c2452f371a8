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
    // Before the application object, so Qt never sees the real home.
    sayvane::test::TestHome::installForEveryTest();
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
