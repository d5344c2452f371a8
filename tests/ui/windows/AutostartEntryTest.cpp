#include "WindowsFixture.h"

#include "core/Paths.h"
#include "ui/settings/AutostartEntry.h"

#include <QFile>

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

QString readEntry()
{
    QFile file(Paths::autostartFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeEntry(const QByteArray& text)
{
    touch(Paths::autostartFile());
    QFile file(Paths::autostartFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(AutostartEntryTest, ExecKeepsAnyPathOneArgument)
{
    struct Case {
        QString path;
        QString exec;
    };
    const Case cases[] = {
        {QStringLiteral("/usr/bin/sayvane"), QStringLiteral("\"/usr/bin/sayvane\"")},
        {QStringLiteral("/opt/My Apps/sayvane"), QStringLiteral("\"/opt/My Apps/sayvane\"")},
        // ", ` and $ are escaped inside the quotes; the backslashes are then
        // doubled once more by the string escape of the entry format.
        {QStringLiteral("/tmp/a\"b`c$d/sayvane"), QStringLiteral("\"/tmp/a\\\\\"b\\\\`c\\\\$d/sayvane\"")},
        {QStringLiteral("/tmp/back\\slash"), QStringLiteral("\"/tmp/back\\\\\\\\slash\"")},
        {QStringLiteral("/tmp/100%/sayvane"), QStringLiteral("\"/tmp/100%%/sayvane\"")},
        {QStringLiteral("/tmp/new\nline"), QStringLiteral("\"/tmp/new\\nline\"")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutostartEntry::execArgument(c.path), c.exec) << c.path.toStdString();
}

TEST(AutostartEntryTest, EnableWritesAnEntryThatStartsTheProgramAndDisableRemovesIt)
{
    EXPECT_FALSE(AutostartEntry::isEnabled());
    EXPECT_TRUE(AutostartEntry::disable());  // nothing to remove

    ASSERT_TRUE(AutostartEntry::enable(QStringLiteral("/opt/Sayvane/bin/sayvane")));
    const QString text = readEntry();
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/Sayvane/bin/sayvane\"\n")));
    EXPECT_TRUE(AutostartEntry::isEnabled());

    EXPECT_TRUE(AutostartEntry::disable());
    EXPECT_FALSE(QFileInfo::exists(Paths::autostartFile()));
    EXPECT_FALSE(AutostartEntry::isEnabled());
}

TEST(AutostartEntryTest, AnEntryTheDesktopSkipsIsNotEnabled)
{
    writeEntry("[Desktop Entry]\nType=Application\nExec=sayvane\nHidden=true\n");
    EXPECT_FALSE(AutostartEntry::isEnabled());
    writeEntry("[Desktop Entry]\nType=Application\nExec=sayvane\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_FALSE(AutostartEntry::isEnabled());
    // Keys of other groups do not count.
    writeEntry("[Desktop Entry]\nType=Application\nExec=sayvane\n[Desktop Action x]\nHidden=true\n");
    EXPECT_TRUE(AutostartEntry::isEnabled());
}

}  // namespace
}  // namespace sayvane::test
