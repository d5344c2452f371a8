// PermissionFixer: the pending-fix flow, the settings it opens and the
// relaunch, with the outside effects recorded (and one real relaunch).
#include "system/PermissionFixer.h"

#include "support/LogLines.h"
#include "support/QtPrinters.h"
#include "core/ManualClock.h"
#include "core/UserDefaults.h"
#include "system/null/NullBackends.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

using namespace sayvane;

namespace {

struct Launch {
    QString program;
    QStringList arguments;
};

class PermissionFixerTest : public ::testing::Test {
protected:
    PermissionFixer::Effects recorded()
    {
        PermissionFixer::Effects h;
        h.startDetached = [this](const QString& program, const QStringList& arguments) {
            launches.append({program, arguments});
            return true;
        };
        h.quit = [this] { ++quits; };
        h.executablePath = [] { return QStringLiteral("/opt/Sayvane/bin/sayvane"); };
        h.findExecutable = [this](const QString& name) {
            return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        };
        h.showHelp = [this](const QString& title, const QString&) { helps.append(title); };
        h.requestMicrophoneAccess = [this](std::function<void(bool)> done) {
            ++microphoneRequests;
            done(microphoneGranted);
        };
        h.accessibilityTrusted = [this](bool prompt) {
            (prompt ? trustPrompts : trustChecks)++;
            return trusted;
        };
        h.clock = &clock;
        h.applicationId = [] { return QStringLiteral("app.sayvane.Sayvane"); };
        return h;
    }

    static QString pendingKey() { return QString::fromLatin1(UserDefaults::kPendingPermissionFix); }

    ManualClock clock;
    QList<Launch> launches;
    int quits = 0;
    QStringList installed;
    QStringList helps;
    int microphoneRequests = 0;
    bool microphoneGranted = true;
    int trustPrompts = 0, trustChecks = 0;
    bool trusted = true;
    PermissionFixer fixer{recorded()};
};

TEST_F(PermissionFixerTest, ResetAndRelaunchLogsRemembersAndStartsItselfAgainThroughTheShell)
{
    const QString path = QStringLiteral("/tmp/odd \"name\" $HOME; `x`/sayvane");
    fixer.effects().executablePath = [path] { return path; };

    fixer.resetAndRelaunch(PermissionFixer::kMicrophone);

    EXPECT_EQ(test::logMessages(),
              QStringList{"permissions: user triggered fix for Microphone — resetting and relaunching"});
    EXPECT_EQ(UserDefaults::stringValue(pendingKey()), "Microphone");
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].program, "/bin/sh");
    EXPECT_EQ(launches[0].arguments, QStringList({"-c", "sleep 0.7; exec \"$0\"", path}));
    EXPECT_EQ(quits, 1);
}

TEST_F(PermissionFixerTest, WithoutAnApplicationIdNothingHappens)
{
    fixer.effects().applicationId = [] { return QString(); };
    fixer.resetAndRelaunch(PermissionFixer::kAccessibility);
    EXPECT_TRUE(test::logMessages().isEmpty());
    EXPECT_FALSE(UserDefaults::contains(pendingKey()));
    EXPECT_TRUE(launches.isEmpty());
    EXPECT_EQ(quits, 0);
}

TEST_F(PermissionFixerTest, AFailedRelaunchStillQuits)
{
    fixer.effects().startDetached = [](const QString&, const QStringList&) { return false; };
    fixer.resetAndRelaunch(PermissionFixer::kAccessibility);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(UserDefaults::stringValue(pendingKey()), "Accessibility");
}

TEST_F(PermissionFixerTest, RelaunchRunsAnExecutableWhosePathHoldsShellCharacters)
{
    // The real shell child: it must start exactly this file, about 0.7 s later.
    const QString folder = test::TestHome::current()->path()
                           + QStringLiteral("/my apps \"quoted\" $HOME; $(touch pwned) `id`");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString executable = folder + QStringLiteral("/say vane");
    const QString marker = test::TestHome::current()->path() + QStringLiteral("/relaunched");
    {
        QFile script(executable);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s' \"$0\" > '" + marker.toUtf8() + "'\n");
    }
    QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fixer.effects() = PermissionFixer::desktopEffects(std::make_shared<null::NullPermissionProbe>(QString()));
    fixer.effects().quit = [this] { ++quits; };
    fixer.effects().executablePath = [executable] { return executable; };

    QElapsedTimer elapsed;
    elapsed.start();
    fixer.resetAndRelaunch(PermissionFixer::kMicrophone);
    EXPECT_EQ(quits, 1);
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(marker); }, 5000));
    EXPECT_GE(elapsed.elapsed(), 600);
    QFile result(marker);
    ASSERT_TRUE(test::waitUntil([&] { return result.size() > 0; }, 2000));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(result.readAll()), executable);
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + QStringLiteral("/pwned")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/pwned")));
}

TEST_F(PermissionFixerTest, NothingPendingDoesNothing)
{
    fixer.completePendingFixIfNeeded();
    EXPECT_EQ(microphoneRequests + trustPrompts + trustChecks, 0);
}

TEST_F(PermissionFixerTest, PendingMicrophoneAsksAgainAndOpensSoundSettingsOnlyWhenRefused)
{
    installed = {"pavucontrol"};
    for (bool granted : {true, false}) {
        SCOPED_TRACE(granted);
        launches.clear();
        microphoneGranted = granted;
        UserDefaults::setValue(pendingKey(), PermissionFixer::kMicrophone);
        fixer.completePendingFixIfNeeded();
        EXPECT_FALSE(UserDefaults::contains(pendingKey()));
        if (granted) {
            EXPECT_TRUE(launches.isEmpty());
        } else {
            ASSERT_EQ(launches.size(), 1);
            EXPECT_EQ(launches[0].program, "/usr/bin/pavucontrol");
        }
    }
    EXPECT_EQ(microphoneRequests, 2);
}

TEST_F(PermissionFixerTest, PendingAccessibilityChecksWithPromptThenOneSecondLater)
{
    for (bool isTrusted : {true, false}) {
        SCOPED_TRACE(isTrusted);
        helps.clear();
        trustChecks = trustPrompts = 0;
        trusted = isTrusted;
        UserDefaults::setValue(pendingKey(), PermissionFixer::kAccessibility);
        fixer.completePendingFixIfNeeded();
        EXPECT_FALSE(UserDefaults::contains(pendingKey()));
        EXPECT_EQ(trustPrompts, 1);
        clock.advance(std::chrono::milliseconds(999));
        EXPECT_EQ(trustChecks, 0);
        clock.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(trustChecks, 1);
        EXPECT_EQ(helps, isTrusted ? QStringList() : QStringList{"Keyboard access"});
    }
}

TEST_F(PermissionFixerTest, AnyOtherPendingValueIsRemovedAndIgnored)
{
    for (const char* value : {"Camera", "microphone", ""}) {
        UserDefaults::setValue(pendingKey(), QString::fromLatin1(value));
        fixer.completePendingFixIfNeeded();
        EXPECT_FALSE(UserDefaults::contains(pendingKey())) << value;
    }
    clock.advance(std::chrono::seconds(5));
    EXPECT_EQ(microphoneRequests + trustPrompts + trustChecks, 0);
    EXPECT_TRUE(launches.isEmpty());
    EXPECT_TRUE(helps.isEmpty());
}

TEST_F(PermissionFixerTest, OpeningPanes)
{
    struct Case {
        QStringList installed;
        QString pane;
        QString program;
        QStringList arguments;
        QString help;
    };
    const QList<Case> cases = {
        {{"pavucontrol", "systemsettings", "gnome-control-center"}, "Privacy_Microphone",
         "/usr/bin/gnome-control-center", {"sound"}, {}},
        {{"pavucontrol", "systemsettings"}, "Privacy_Microphone", "/usr/bin/systemsettings",
         {"kcm_pulseaudio"}, {}},
        {{"pavucontrol"}, "Privacy_Microphone", "/usr/bin/pavucontrol", {}, {}},
        {{}, "Privacy_Microphone", {}, {}, "Microphone"},
        {{"gnome-control-center"}, "Privacy_Accessibility", {}, {}, "Keyboard access"},
        {{"gnome-control-center"}, "Privacy_Camera", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.pane + " " + c.installed.join(',')).toStdString());
        launches.clear();
        helps.clear();
        installed = c.installed;
        fixer.openSystemSettings(c.pane);
        if (c.program.isEmpty()) {
            EXPECT_TRUE(launches.isEmpty());
        } else {
            ASSERT_EQ(launches.size(), 1);
            EXPECT_EQ(launches[0].program, c.program);
            EXPECT_EQ(launches[0].arguments, c.arguments);
        }
        EXPECT_EQ(helps, c.help.isEmpty() ? QStringList() : QStringList{c.help});
    }
}

TEST_F(PermissionFixerTest, TheKeyboardHelpIsTheProbesWhereItHasOne)
{
    QStringList texts;
    fixer.effects().showHelp = [&](const QString& title, const QString& text) { texts << title + ": " + text; };
    fixer.effects().keyboardAccessHelp = [] { return QStringLiteral("Join the input group."); };
    fixer.openSystemSettings(PermissionFixer::kAccessibilityPane);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Keyboard access: Join the input group.")});
}

TEST_F(PermissionFixerTest, RequestMicrophoneAsksOnce)
{
    fixer.requestMicrophone();
    EXPECT_EQ(microphoneRequests, 1);
}

}  // namespace
