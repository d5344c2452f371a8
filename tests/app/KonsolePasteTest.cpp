// The built `sayvane` program under KWin `--virtual` with the KDE portal,
// dictating into a real konsole: KWin's window list names the focused
// window's app (org.kde.konsole), so the text goes in through the
// terminal's own paste keys (Ctrl+Shift+V; Ctrl+V would type a literal ^V).
// The shell in the terminal writes what it is given to a file.
#include "EndToEndFixture.h"

#include <QStandardPaths>

namespace sayvane::test {
namespace {

using Platform = WaylandSession::Platform;

class KonsolePaste : public EndToEndTest {
protected:
    void TearDown() override
    {
        if (konsole.state() != QProcess::NotRunning) {
            konsole.kill();
            konsole.waitForFinished(3000);
        }
        EndToEndTest::TearDown();
    }

    WaylandSession session;
    QTemporaryDir noKeyboards;
    QProcess konsole;
};

TEST_F(KonsolePaste, UnderKWinARealKonsoleGetsTheTextThroughItsPasteKeys)
{
    if (QStandardPaths::findExecutable(QStringLiteral("konsole")).isEmpty())
        GTEST_SKIP() << "konsole is not installed (scripts/setup.sh installs it)";
    if (!session.start(Compositor::kwin))
        GTEST_SKIP() << session.skipReason().toStdString();
    ASSERT_TRUE(session.startPortal());
    QProcessEnvironment env = session.environment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // Sayvane picks XWayland itself
    env.insert(QStringLiteral("SAYVANE_INPUT_DIR"), noKeyboards.path());
    launch(env);
    ASSERT_TRUE(waitForLog(QStringLiteral("insert: remote control allowed through the RemoteDesktop portal"), 15000))
        << logText().toStdString() << "\n"
        << session.log(QStringLiteral("portal-backend")).toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("app: no system tray on this desktop — Settings opened instead"), 10000));

    // The terminal's line discipline hands each byte on at once (no line
    // to finish), and the shell keeps exactly the transcript's bytes.
    const QString pasted = work.filePath(QStringLiteral("pasted"));
    const QString ready = work.filePath(QStringLiteral("ready"));
    const qsizetype bytes = kTranscript.toUtf8().size();
    session.prepare(konsole, Platform::wayland);
    konsole.setProcessChannelMode(QProcess::MergedChannels);
    konsole.start(
        QStringLiteral("konsole"),
        {QStringLiteral("--nofork"), QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("stty -icanon -echo; : > '%1'; head -c %2 > '%3'").arg(ready).arg(bytes).arg(pasted)});
    ASSERT_TRUE(konsole.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(ready); }, 20000)) << konsole.readAll().toStdString();
    ASSERT_TRUE(waitUntil([&] { return session.focus(QStringLiteral("org.kde.konsole")); }, 10000));

    ASSERT_EQ(run({QStringLiteral("--press")}, env).exitCode, 0);
    waitMs(150);
    speak();
    ASSERT_EQ(run({QStringLiteral("--release")}, env).exitCode, 0);

    const auto content = [&] {
        QFile file(pasted);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    EXPECT_TRUE(waitUntil([&] { return content() == kTranscript; }, 15000))
        << "the terminal got: " << content().toStdString() << "\n"
        << logText().toStdString();
}

}  // namespace
}  // namespace sayvane::test
