// The keyboard-access check against real X servers.
#include "system/x11/X11PermissionProbe.h"

#include "support/x11/X11TestKit.h"

#include <gtest/gtest.h>

using namespace sayvane;

TEST(X11Permissions, TrustedWhereTheDisplayOffersXInput2AndXTest)
{
    x11::X11PermissionProbe session;
    EXPECT_TRUE(session.keyboardAccess(false));
    EXPECT_TRUE(session.keyboardAccess(true));
    EXPECT_FALSE(x11::X11PermissionProbe(":987").keyboardAccess(false));

    test::PrivateXServer withoutXTest;
    ASSERT_TRUE(withoutXTest.start({"-extension", "XTEST"}));
    EXPECT_FALSE(x11::X11PermissionProbe(withoutXTest.name()).keyboardAccess(false));
    test::PrivateXServer complete;
    ASSERT_TRUE(complete.start());
    EXPECT_TRUE(x11::X11PermissionProbe(complete.name()).keyboardAccess(false));
}
