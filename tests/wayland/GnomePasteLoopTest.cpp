// Dictations pasted one after another under mutter, the way Sayvane pastes
// on GNOME: its clipboard on XWayland (mutter takes each new X11 owner's
// selection over for its native windows in its own time), the chord through
// the RemoteDesktop portal (its dialog approved over the accessibility bus),
// into a native text field, with busy processes beside them. Every text
// lands, in order, and the user's earlier clipboard comes back after each
// dictation (after each pair, for two in quick succession).
//
// SAYVANE_GNOME_PASTE_ROUNDS sets the number of dictations (default 12,
// half of them in pairs 0.1 s apart); SAYVANE_GNOME_PASTE_LOAD the number
// of busy processes (default 1).
#include "support/BusyLoad.h"
#include "support/LogLines.h"
#include "support/ScopedEnv.h"
#include "support/TestHome.h"
#include "support/wayland/PortalDialogApprover.h"
#include "support/wayland/SessionClipboard.h"
#include "support/wayland/WaylandSession.h"
#include "support/wayland/WaylandTextField.h"

#include "core/Clock.h"
#include "system/ChordInjector.h"
#include "system/TextInjector.h"
#include "system/portal/RemoteDesktopChordSender.h"
#include "system/x11/X11Clipboard.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace sayvane::test {
namespace {

using Outcome = TextInjector::Outcome;

// Paste chords alone, back to back, through the portal into a native field
// while the clipboard holds one letter, with busy processes beside them:
// each chord pastes that letter, and not one arrives without its Control
// (a lone "v" in the field).
TEST(GnomePasteLoop, NoPortalChordLosesItsControlUnderLoad)
{
    TestHome home;
    WaylandSession session;
    if (!session.start(Compositor::mutter))
        GTEST_SKIP() << session.skipReason().toStdString();
    ASSERT_TRUE(session.startPortal());
    SessionClipboard userClipboard(session);
    ASSERT_TRUE(userClipboard.open()) << userClipboard.error().toStdString();
    PortalDialogApprover approver(session);
    ASSERT_TRUE(approver.start()) << approver.error().toStdString();
    QTemporaryDir state;
    const QDBusConnection bus = session.bus();
    const auto offer = portal::RemoteDesktopChordSender::probe(bus, 5000);
    ASSERT_TRUE(offer.keyboard) << offer.reason.toStdString();
    // As the loader makes it on GNOME.
    portal::RemoteDesktopChordSender portal(bus, offer.version, state.filePath(QStringLiteral("token")),
                                            Clock::system(), portal::RemoteDesktopChordSender::kModifierHold);
    ASSERT_TRUE(waitUntil([&] { return portal.ready() || !portal.backendInfo().isAvailable(); }, 20000));
    ASSERT_TRUE(portal.ready()) << portal.notReadyReason().toStdString();
    ASSERT_TRUE(approver.wait()) << approver.error().toStdString();

    WaylandTextField field;
    ASSERT_TRUE(field.open(session, WaylandSession::Platform::wayland, QStringLiteral("probe")));
    ASSERT_TRUE(userClipboard.setText(QStringLiteral("x")));
    const int chords = positiveFromEnvironment("SAYVANE_GNOME_CHORDS", 40);
    const BusyLoad load(positiveFromEnvironment("SAYVANE_GNOME_PASTE_LOAD", 2));
    for (int i = 0; i < chords; ++i) {
        SCOPED_TRACE(i);
        bool done = false;
        bool sent = false;
        portal.send(InputInjector::Chord::ctrlV, [&](bool ok) {
            done = true;
            sent = ok;
        });
        ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
        ASSERT_TRUE(sent);
        // Each chord is judged once it has landed, so a late one is not
        // taken for the next's.
        if (!field.waitForText(QString(i + 1, QLatin1Char('x')), 3000)) {
            ADD_FAILURE() << "the field holds: " << field.text().toStdString() << "\n"
                          << field.lines()
                                 .filter(QRegularExpression(QStringLiteral("^(KEY|SHORTCUT)")))
                                 .mid(i * 6 - 12)
                                 .join(QLatin1Char('\n'))
                                 .toStdString();
            break;
        }
    }
    EXPECT_EQ(field.text(), QString(chords, QLatin1Char('x')));
}

TEST(GnomePasteLoop, EveryDictationLandsInOrderAndTheEarlierClipboardComesBackEachTime)
{
    TestHome home;
    WaylandSession session;
    if (!session.start(Compositor::mutter))
        GTEST_SKIP() << session.skipReason().toStdString();
    ASSERT_TRUE(session.startPortal());
    SessionClipboard userClipboard(session);
    ASSERT_TRUE(userClipboard.open()) << userClipboard.error().toStdString();

    // The dialog comes up when the session starts; mutter gives the focus
    // to the newest window, so the field opens after the dialog's question.
    PortalDialogApprover approver(session);
    ASSERT_TRUE(approver.start()) << approver.error().toStdString();
    QTemporaryDir state;
    const QDBusConnection bus = session.bus();
    const auto offer = portal::RemoteDesktopChordSender::probe(bus, 5000);
    ASSERT_TRUE(offer.keyboard) << offer.reason.toStdString();
    auto sender = std::make_unique<portal::RemoteDesktopChordSender>(
        bus, offer.version, state.filePath(QStringLiteral("token")), Clock::system(),
        portal::RemoteDesktopChordSender::kModifierHold);
    portal::RemoteDesktopChordSender* portal = sender.get();
    ASSERT_TRUE(waitUntil([portal] { return portal->ready() || !portal->backendInfo().isAvailable(); }, 20000));
    ASSERT_TRUE(portal->ready()) << portal->notReadyReason().toStdString() << "\n"
                                 << session.log(QStringLiteral("portal-backend")).toStdString();
    ASSERT_TRUE(approver.wait()) << approver.error().toStdString();

    WaylandTextField field;
    ASSERT_TRUE(field.open(session, WaylandSession::Platform::wayland, QStringLiteral("probe")));

    ChordInjector::Parts parts;
    parts.senders.push_back(std::move(sender));
    ChordInjector input(std::move(parts));
    const QProcessEnvironment x11 = session.environment(WaylandSession::Platform::xcb);
    ScopedEnv authority("XAUTHORITY", x11.value(QStringLiteral("XAUTHORITY")).toUtf8());
    x11::X11Clipboard clipboard(session.x11Display().toUtf8(), true, Clock::system());
    TextInjector injector(clipboard, input, Clock::system());

    ASSERT_TRUE(userClipboard.setText(QStringLiteral("earlier")));
    const int rounds = positiveFromEnvironment("SAYVANE_GNOME_PASTE_ROUNDS", 12);
    const BusyLoad load(positiveFromEnvironment("SAYVANE_GNOME_PASTE_LOAD", 1));

    QString expected;
    int pasted = 0;
    int lost = 0;
    int notRestored = 0;
    QElapsedTimer took;
    took.start();
    // The first half one at a time, the second in pairs 0.1 s apart.
    for (int sent = 0; sent < rounds;) {
        const bool pair = sent >= rounds / 2 && sent + 1 < rounds;
        const int count = pair ? 2 : 1;
        int outcomes = 0;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                waitUntil([] { return false; }, 100);
            const QString text = QStringLiteral("dictation %1. ").arg(sent + i + 1);
            expected += text;
            injector.insert(text, [&](Outcome outcome) {
                ++outcomes;
                pasted += outcome == Outcome::pasted ? 1 : 0;
            });
        }
        sent += count;
        SCOPED_TRACE(sent);
        ASSERT_TRUE(waitUntil([&] { return outcomes == count; }, 10000));
        if (!field.waitForText(expected, 5000)) {
            ++lost;
            ADD_FAILURE() << "the field holds: " << field.text().toStdString()
                          << "\nexpected: " << expected.toStdString();
            expected = field.text();  // the next rounds are judged on their own
        }
        // Each look at the clipboard is a read, which puts the restore off
        // a little: looked at slowly.
        bool restored = false;
        for (int look = 0; look < 16 && !restored; ++look) {
            waitUntil([] { return false; }, 400);
            restored = userClipboard.text() == QStringLiteral("earlier");
        }
        if (!restored) {
            ++notRestored;
            ADD_FAILURE() << "the clipboard holds: " << userClipboard.text().toStdString() << "\n"
                          << logMessages().filter(QStringLiteral("insert:")).join(QLatin1Char('\n')).toStdString();
            ASSERT_TRUE(userClipboard.setText(QStringLiteral("earlier")));
        }
    }
    std::printf("%d dictations in %.1f s: %d pasted, %d lost or out of order, %d without the earlier clipboard\n",
                rounds, double(took.elapsed()) / 1000.0, pasted, lost, notRestored);
    EXPECT_EQ(pasted, rounds);
}

}  // namespace
}  // namespace sayvane::test
