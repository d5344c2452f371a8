// The keyboard-access check against real X servers.
#include "system/Permissions.h"

#include "support/x11/X11TestKit.h"

#include <gtest/gtest.h>

using namespace sayvane;

TEST(X11Permissions, TrustedWhereTheDisplayOffersXInput2AndXTest)
{
    EXPECT_TRUE(Permissions::accessibilityTrusted());
    EXPECT_TRUE(Permissions::accessibilityTrustedWithPrompt());
    EXPECT_FALSE(Permissions::x11InputAccessAvailable(":987"));

    test::PrivateXServer withoutXTest;
    ASSERT_TRUE(withoutXTest.start({"-extension", "XTEST"}));
    EXPECT_FALSE(Permissions::x11InputAccessAvailable(withoutXTest.name()));
    test::PrivateXServer complete;
    ASSERT_TRUE(complete.start());
    EXPECT_TRUE(Permissions::x11InputAccessAvailable(complete.name()));
}
