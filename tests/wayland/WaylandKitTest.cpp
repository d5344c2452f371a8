// The Wayland test kit itself, on the real compositors: each comes up and
// goes without leaving a process behind, the kit's means of typing reach a
// focused native field (and an XWayland one on sway), its clipboard reaches
// what real applications copy and paste, the GNOME consent dialog is
// approved through the accessibility bus, and weston offers nothing.
#include "support/Processes.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"
#include "support/wayland/PortalDialogApprover.h"
#include "support/wayland/SessionClipboard.h"
#include "support/wayland/SessionKeyboard.h"
#include "support/wayland/WaylandSession.h"
#include "support/wayland/WaylandTextField.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include <sys/wait.h>
#include <unistd.h>

using namespace sayvane::test;
using Platform = WaylandSession::Platform;

namespace sayvane::test {
// Names the compositor in test listings.
void PrintTo(Compositor compositor, std::ostream* out) { *out << compositorName(compositor).toStdString(); }
}  // namespace sayvane::test

namespace {

const char* binaryOf(Compositor compositor)
{
    switch (compositor) {
    case Compositor::sway:
        return "sway";
    case Compositor::kwin:
        return "kwin_wayland";
    case Compositor::mutter:
        return "mutter";
    case Compositor::weston:
        return "weston";
    }
    return "";
}

// setup.sh installs every compositor, so one that is there but does not
// come up is a fault of the kit; only a missing one is skipped.
#define START_OR_SKIP(session, compositor)                                                                             \
    do {                                                                                                               \
        if (QStandardPaths::findExecutable(QLatin1String(binaryOf(compositor))).isEmpty())                             \
            GTEST_SKIP() << binaryOf(compositor) << " is not installed";                                               \
        ASSERT_TRUE((session).start(compositor)) << (session).skipReason().toStdString();                              \
    } while (false)

std::string nameOf(const ::testing::TestParamInfo<Compositor>& info)
{
    return compositorName(info.param).toStdString();
}

// Runs a program in the session as root; its exit code and output.
int runIn(const WaylandSession& session, const QString& program, const QStringList& arguments,
          QByteArray* output = nullptr, Platform platform = Platform::wayland)
{
    QProcess process;
    session.prepare(process, platform);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return -1;
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Processes that still carry the mark of the session in `folder`.
QStringList leftovers(const QString& folder)
{
    QStringList found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile environ(QStringLiteral("/proc/") + entry + QStringLiteral("/environ"));
        if (entry.toInt() > 0 && processAlive(entry.toInt()) && environ.open(QIODevice::ReadOnly)
            && environ.readAll().contains(QFile::encodeName(folder) + '\0'))
            found.append(entry);
    }
    return found;
}

class EveryCompositor : public ::testing::TestWithParam<Compositor> {};

TEST_P(EveryCompositor, ComesUpWithItsXWaylandAndGoesWithoutLeftovers)
{
    WaylandSession session;
    START_OR_SKIP(session, GetParam());
    std::printf("bring-up of %s: %lld ms\n", binaryOf(GetParam()), qint64(session.startupMs()));
    RecordProperty("startup_ms", int(session.startupMs()));
    EXPECT_TRUE(QFile::exists(session.waylandSocket()));
    EXPECT_FALSE(session.busAddress().isEmpty());

    // An X client gets through to XWayland (weston starts it on this first
    // client), and a native one to the compositor.
    QByteArray output;
    ASSERT_FALSE(session.x11Display().isEmpty());
    EXPECT_EQ(runIn(session, QStringLiteral("xdpyinfo"), {}, &output), 0) << output.constData();
    EXPECT_TRUE(output.contains("name of display:")) << output.constData();
    EXPECT_EQ(runIn(session, QStringLiteral("wayland-info"), {}, &output), 0) << output.constData();

    const QString folder = session.folder();
    QProcess client;  // a client left running by the test ends with the session
    session.prepare(client);
    client.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(client.waitForStarted());
    ASSERT_FALSE(leftovers(folder).isEmpty());
    session.stop();
    EXPECT_TRUE(client.waitForFinished(1000));
    EXPECT_EQ(leftovers(folder), QStringList());
    EXPECT_FALSE(QFile::exists(folder));
}

INSTANTIATE_TEST_SUITE_P(Kit, EveryCompositor,
                         ::testing::Values(Compositor::sway, Compositor::kwin, Compositor::mutter, Compositor::weston),
                         nameOf);

// The compositors that offer a way to type and a shared clipboard: each
// test starts with a focused native field and the kit's keyboard.
class TypingCompositor : public ::testing::TestWithParam<Compositor> {
protected:
    void SetUp() override
    {
        START_OR_SKIP(session, GetParam());
        ASSERT_TRUE(field.open(session, Platform::wayland));
        ASSERT_TRUE(keyboard.open()) << keyboard.error().toStdString()
                                     << "\nportal: " << session.log(QStringLiteral("portal")).toStdString()
                                     << "\nbackend: " << session.log(QStringLiteral("portal-backend")).toStdString();
        ASSERT_TRUE(keyboard.reach(field)) << keyboard.error().toStdString();
    }

    WaylandSession session;
    WaylandTextField field;
    SessionKeyboard keyboard{session};
};

TEST_P(TypingCompositor, TypesIntoAFocusedNativeField)
{
    ASSERT_TRUE(keyboard.type(QStringLiteral("hello")));
    EXPECT_TRUE(field.waitForText(QStringLiteral("hello"))) << field.text().toStdString();
    // Shifted characters and a chord.
    ASSERT_TRUE(keyboard.type(QStringLiteral(" World!")));
    EXPECT_TRUE(field.waitForText(QStringLiteral("hello World!"))) << field.text().toStdString();
    ASSERT_TRUE(keyboard.chord({QStringLiteral("Control_L"), QStringLiteral("a")}));
    ASSERT_TRUE(keyboard.type(QStringLiteral("x")));
    EXPECT_TRUE(field.waitForText(QStringLiteral("x"))) << field.text().toStdString();
}

TEST_P(TypingCompositor, ClipboardReachesWhatApplicationsCopyAndPaste)
{
    SessionClipboard clipboard(session);
    ASSERT_TRUE(clipboard.open()) << clipboard.error().toStdString();

    // What the kit puts there, the focused field pastes.
    ASSERT_TRUE(clipboard.setText(QStringLiteral("from the kit"))) << clipboard.error().toStdString();
    bool ok = false;
    EXPECT_EQ(clipboard.read(QString::fromLatin1(SessionClipboard::kText), &ok), QByteArray("from the kit"));
    EXPECT_TRUE(ok) << clipboard.error().toStdString();
    ASSERT_TRUE(keyboard.chord({QStringLiteral("Control_L"), QStringLiteral("v")}));
    EXPECT_TRUE(field.waitForText(QStringLiteral("from the kit"))) << field.text().toStdString();

    // What an application copies, in two types, the kit reads back.
    ASSERT_TRUE(field.offer(
        {{QStringLiteral("text/plain"), "plain words"}, {QStringLiteral("text/html"), "<b>bold</b> words"}}));
    ASSERT_TRUE(waitUntil([&] { return clipboard.types().contains(QStringLiteral("text/html")); }))
        << clipboard.types().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(clipboard.read(QStringLiteral("text/html"), &ok), QByteArray("<b>bold</b> words"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(clipboard.read(QStringLiteral("text/plain")), QByteArray("plain words"));
}

INSTANTIATE_TEST_SUITE_P(Kit, TypingCompositor,
                         ::testing::Values(Compositor::sway, Compositor::kwin, Compositor::mutter), nameOf);

// Those of them that let the kit move the focus (mutter has no way).
class FocusingCompositor : public TypingCompositor {};

TEST_P(FocusingCompositor, FocusGoesBackToTheFieldByItsAppId)
{
    const int from = int(field.lines().size());
    WaylandTextField other;  // an X11 window, which takes the focus
    ASSERT_TRUE(other.open(session, Platform::xcb, QStringLiteral("other")));
    ASSERT_TRUE(field.waitForBlur(from));
    ASSERT_TRUE(session.focus(QStringLiteral("sayvane-textfield")));
    ASSERT_TRUE(field.waitForFocus(from));
    ASSERT_TRUE(keyboard.type(QStringLiteral("back")));
    EXPECT_TRUE(field.waitForText(QStringLiteral("back"))) << field.text().toStdString();
    EXPECT_EQ(other.text(), QString());
}

INSTANTIATE_TEST_SUITE_P(Kit, FocusingCompositor, ::testing::Values(Compositor::sway, Compositor::kwin), nameOf);

TEST(SwayKit, TypesIntoXWaylandAndTellsWhichWindowHasTheFocus)
{
    WaylandSession session;
    START_OR_SKIP(session, Compositor::sway);
    SessionKeyboard keyboard(session);
    ASSERT_TRUE(keyboard.open()) << keyboard.error().toStdString();
    WaylandTextField native;
    ASSERT_TRUE(native.open(session, Platform::wayland, QStringLiteral("probe-native")));
    EXPECT_EQ(session.focusedAppId(), QStringLiteral("probe-native"));
    WaylandTextField x11;
    ASSERT_TRUE(x11.open(session, Platform::xcb, QStringLiteral("probe-x11")));
    EXPECT_TRUE(waitUntil([&] { return session.focusedAppId() == QStringLiteral("probe-x11"); }))
        << session.focusedAppId().toStdString();

    ASSERT_TRUE(keyboard.type(QStringLiteral("hello X")));
    EXPECT_TRUE(x11.waitForText(QStringLiteral("hello X"))) << x11.text().toStdString();
}

TEST(SwayKit, AClientRunAsTheCompositorsUserReachesIt)
{
    WaylandSession session;
    START_OR_SKIP(session, Compositor::sway);
    QProcess client;
    session.runAs(client);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("id -un && wayland-info >/dev/null")});
    ASSERT_TRUE(client.waitForFinished(10000));
    EXPECT_EQ(client.exitCode(), 0) << client.readAll().constData();
    EXPECT_EQ(client.readAll().trimmed(), geteuid() == 0 ? QByteArray("sayvane-wayland") : qgetenv("USER"));
}

TEST(GnomeKit, ApprovesThePortalConsentDialogAndTypesThroughThePortal)
{
    WaylandSession session;
    START_OR_SKIP(session, Compositor::mutter);
    WaylandTextField field;
    ASSERT_TRUE(field.open(session, Platform::wayland));
    ASSERT_TRUE(session.startPortal()) << session.skipReason().toStdString();
    PortalDialogApprover approver(session);
    ASSERT_TRUE(approver.start()) << approver.error().toStdString();
    SessionKeyboard keyboard(session, SessionKeyboard::Means::portal);
    ASSERT_TRUE(keyboard.open()) << keyboard.error().toStdString();
    EXPECT_TRUE(approver.wait()) << approver.error().toStdString();

    // The dialog took the focus while it was up; the field has it back.
    ASSERT_TRUE(waitUntil([&] { return field.lines().count(QStringLiteral("FOCUS")) >= 2; }));
    // A new portal session's keyboard loses its first key, as mutter's own.
    ASSERT_TRUE(keyboard.type(QStringLiteral("-")));
    waitUntil([] { return false; }, 200);
    ASSERT_TRUE(keyboard.type(QStringLiteral("hello")));
    EXPECT_TRUE(waitUntil([&] { return field.text().endsWith(QStringLiteral("hello")); }))
        << field.text().toStdString();
}

TEST(WestonKit, OffersNoSeatNoClipboardAndNoWayToType)
{
    WaylandSession session;
    START_OR_SKIP(session, Compositor::weston);
    QByteArray globals;
    ASSERT_EQ(runIn(session, QStringLiteral("wayland-info"), {}, &globals), 0) << globals.constData();
    EXPECT_TRUE(globals.contains("'wl_compositor'")) << globals.constData();
    for (const char* absent : {"'wl_seat'", "data_control", "virtual_keyboard", "fake_input"})
        EXPECT_FALSE(globals.contains(absent)) << absent;
    SessionKeyboard keyboard(session);
    EXPECT_FALSE(keyboard.open());
    SessionClipboard clipboard(session);
    EXPECT_FALSE(clipboard.open());
}

TEST(KitTeardown, ASessionWhoseTestDiedIsSweptByTheNextStart)
{
    // A session folder and a marked process whose owner has exited, as a
    // crashed test leaves them.
    const pid_t deadOwner = fork();
    if (deadOwner == 0)
        _exit(0);
    ASSERT_EQ(waitpid(deadOwner, nullptr, 0), deadOwner);
    const QString folder = QDir::tempPath() + QStringLiteral("/sayvane-wayland.sweeptest%1").arg(getpid());
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile ownerFile(folder + QStringLiteral("/owner"));
    ASSERT_TRUE(ownerFile.open(QIODevice::WriteOnly));
    ownerFile.write(QByteArray::number(deadOwner));
    ownerFile.close();
    QProcess orphan;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SAYVANE_WAYLAND_SESSION"), QStringLiteral("%1:%2").arg(deadOwner).arg(folder));
    orphan.setProcessEnvironment(environment);
    orphan.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(orphan.waitForStarted());

    WaylandSession::sweepOrphans();
    EXPECT_TRUE(orphan.waitForFinished(3000));
    EXPECT_FALSE(QFile::exists(folder));
}

}  // namespace
