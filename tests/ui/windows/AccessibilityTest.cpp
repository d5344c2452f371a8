// Settings read through the accessibility bus (AT-SPI), as a screen reader
// reads it: every interactive control has a name, and it is the label it
// sits beside (not its value), with each download button naming its model.
// (Qt gives a combo box on Linux its value as its name and its label as the
// "labelled by" relation, which screen readers announce first.)
#include "support/TestHome.h"
#include "support/x11/X11TestKit.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

struct Control {
    QString role;
    // What a screen reader says for it: its label, or its own name.
    QString announced;
    QString name;
};

// Starts the accessibility bus on the session bus and switches it on, as a
// desktop does for a running screen reader.
bool accessibilityOn(QString* why)
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        *why = QStringLiteral("no session bus");
        return false;
    }
    QDBusInterface bus(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
                       session);
    const QDBusReply<QString> address = bus.call(QStringLiteral("GetAddress"));
    if (!address.isValid() || address.value().isEmpty()) {
        *why = QStringLiteral("no accessibility bus (at-spi2-core): ") + address.error().message();
        return false;
    }
    QDBusInterface properties(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                              QStringLiteral("org.freedesktop.DBus.Properties"), session);
    const QDBusMessage set = properties.call(QStringLiteral("Set"), QStringLiteral("org.a11y.Status"),
                                             QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(true)));
    if (set.type() == QDBusMessage::ErrorMessage) {
        *why = set.errorMessage();
        return false;
    }
    return true;
}

QList<Control> readControls(QString* output)
{
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    QProcess reader;
    reader.start(python, {QStringLiteral(SAYVANE_A11Y_READER), QStringLiteral("sayvane-settings-window")});
    if (!reader.waitForFinished(30000))
        reader.kill();
    *output = QString::fromUtf8(reader.readAllStandardOutput()) + QString::fromUtf8(reader.readAllStandardError());
    QList<Control> controls;
    if (reader.exitCode() != 0)
        return controls;
    for (const QString& line : output->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        controls.append({fields.value(0), fields.value(1), fields.value(2)});
    }
    return controls;
}

TEST(SettingsAccessibility, EveryControlHasTheNameOfItsLabel)
{
    if (qEnvironmentVariableIsEmpty("SAYVANE_TEST_SESSION"))
        GTEST_SKIP() << "needs the desktop of scripts/test-session.sh";
    QString why;
    ASSERT_TRUE(accessibilityOn(&why)) << why.toStdString() << " — scripts/setup.sh installs at-spi2-core";

    HelperProcess window;
    window.process().setProcessEnvironment([] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return env;
    }());
    ASSERT_TRUE(window.start(helperPath(QStringLiteral("sayvane-settings-window"))));
    ASSERT_FALSE(window.waitForLine(QStringLiteral("shown"), 10000).isEmpty());

    // The tree fills in as the bridge registers; read until the form is there.
    QList<Control> controls;
    QString output;
    for (int attempt = 0; attempt < 20; ++attempt) {
        controls = readControls(&output);
        bool complete = false;
        for (const Control& c : controls)
            complete = complete || c.announced == QLatin1String("whisper-server path");
        if (complete)
            break;
        waitUntil([] { return false; }, 250);
    }
    ASSERT_GT(controls.size(), 20) << output.toStdString();

    QStringList names;
    for (const Control& c : controls) {
        EXPECT_FALSE(c.announced.trimmed().isEmpty()) << "a " << c.role.toStdString() << " without a name";
        names << c.role + QLatin1Char(':') + c.announced;
    }
    // Announced by their labels, and the five downloads by their models.
    for (const char* expected : {"combo box:Dictation key",
                                 "combo box:Language",
                                 "combo box:Service",
                                 "combo box:Input device",
                                 "combo box:Free memory when idle for",
                                 "slider:Ignore taps shorter than",
                                 "text:Custom words & names",
                                 "text:Server port",
                                 "text:whisper-server path",
                                 "push button:Download Large v3 Turbo",
                                 "push button:Download Base (English)",
                                 "push button:Use Small (Multilingual)",
                                 "push button:Delete my-model.bin",
                                 "check box:Remove filler words (um, uh, erm)",
                                 "text:When I say",
                                 "text:Write",
                                 "combo box:For",
                                 "push button:Add replacement",
                                 "push button:Import replacements from a file",
                                 "check box:Clean up the text with a language model"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(expected))) << expected << "\n" << names.join('\n').toStdString();
    EXPECT_EQ(names.filter(QStringLiteral("push button:Download")).size(), 4) << "one installed, four to download";
    EXPECT_FALSE(names.contains(QStringLiteral("push button:Download"))) << "not just \"Download\"";
}

}  // namespace
}  // namespace sayvane::test
