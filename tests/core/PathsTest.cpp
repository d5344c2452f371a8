#include "core/Paths.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

using namespace sayvane;

TEST(Paths, FollowTheXdgVariablesAtEachCall)
{
    const QString home = test::TestHome::current()->path();
    EXPECT_EQ(Paths::appFolder(), home + "/.local/share/Sayvane");
    EXPECT_EQ(Paths::configFolder(), home + "/.config/Sayvane");
    EXPECT_EQ(Paths::configFile(), home + "/.config/Sayvane/config.json");
    EXPECT_EQ(Paths::legacyConfigFile(), home + "/.local/share/Sayvane/config.json");
    EXPECT_EQ(Paths::modelsDir(), home + "/.local/share/Sayvane/models");
    EXPECT_EQ(Paths::legacyAppFolder(), home + "/.local/share/Murmura");
    EXPECT_EQ(Paths::logDir(), home + "/.local/state/Sayvane");
    EXPECT_EQ(Paths::defaultsFile(), home + "/.local/state/Sayvane/defaults.ini");
    EXPECT_EQ(Paths::autostartFile(), home + "/.config/autostart/app.sayvane.Sayvane.desktop");

    qputenv("XDG_DATA_HOME", "/elsewhere/data");
    EXPECT_EQ(Paths::appFolder(), "/elsewhere/data/Sayvane");
}

TEST(Paths, UnsetOrRelativeXdgVariablesFallBackBelowHome)
{
    const QString home = test::TestHome::current()->path();
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(Paths::logDir(), home + "/.local/state/Sayvane");
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(Paths::configHome(), home + "/.config");
}

TEST(Paths, WithTildeShortensOnlyPathsInsideHome)
{
    const QString home = test::TestHome::current()->path();
    EXPECT_EQ(Paths::withTilde(home + "/.local/state/Sayvane/whisper-server.log"),
              "~/.local/state/Sayvane/whisper-server.log");
    EXPECT_EQ(Paths::withTilde(home + "x/file"), home + "x/file");
    EXPECT_EQ(Paths::withTilde("/var/log"), "/var/log");
}
