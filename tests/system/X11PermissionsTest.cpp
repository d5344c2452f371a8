// The keyboard-access check against real X servers.
#include "system/x11/X11PermissionProbe.h"

#include "support/x11/X11TestKit.h"

#include <gtest/gtest.h>

using namespace sayvane;

TEST(X11Permissions, KeyboardAccessIsTheRawKeyEventsOfXInput2)
{
    x11::X11PermissionProbe session;
    EXPECT_TRUE(session.keyboardAccess());
    EXPECT_FALSE(session.canChange()) << "the Welcome window needs no step for it";
    x11::X11PermissionProbe nowhere(":987");
    EXPECT_FALSE(nowhere.keyboardAccess());
    EXPECT_TRUE(nowhere.howToGrant().contains(QStringLiteral("sayvane --press"))) << nowhere.howToGrant().toStdString();

    // Sending the paste is the paste backend's business, not keyboard access.
    test::PrivateXServer withoutXTest;
    ASSERT_TRUE(withoutXTest.start({"-extension", "XTEST"}));
    EXPECT_TRUE(x11::X11PermissionProbe(withoutXTest.name()).keyboardAccess());
}
