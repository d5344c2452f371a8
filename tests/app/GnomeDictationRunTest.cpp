// Dictation after dictation with the built `sayvane` program under mutter
// headless with the GNOME portal (its dialog approved over the
// accessibility bus), busy processes beside it: the trigger on the session
// bus holds the key, the stand-in engine answers each recording with a text
// of its own, and every text lands in a native field, in spoken order, with
// the user's earlier clipboard back after each dictation (after each pair,
// for the second half, where the next dictation starts 0.1 s after the last
// one ended).
//
// SAYVANE_GNOME_RUN_DICTATIONS sets the number of dictations (the suite's
// short run by default; bench/gnome/run-gnome-dictation-run.sh runs 100);
// SAYVANE_GNOME_RUN_LOAD the number of busy processes (default 1).
#include "EndToEndFixture.h"

#include "support/BusyLoad.h"
#include "support/wayland/PortalDialogApprover.h"

#include <QDBusMessage>

namespace sayvane::test {
namespace {

using Platform = WaylandSession::Platform;

class GnomeDictationRun : public EndToEndTest {
protected:
    // The dictation key through the trigger, as a custom shortcut would.
    bool trigger(const char* method)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("app.sayvane.Sayvane"), QStringLiteral("/app/sayvane/Sayvane"),
            QStringLiteral("app.sayvane.Dictation"), QString::fromLatin1(method));
        return session.bus().call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }
    void dictate()
    {
        ASSERT_TRUE(trigger("Press"));
        waitMs(150);
        speak(QStringLiteral("one two three"));
        ASSERT_TRUE(trigger("Release"));
    }

    WaylandSession session;
    QTemporaryDir noKeyboards;
};

TEST_F(GnomeDictationRun, EveryTextLandsInOrderAndTheEarlierClipboardComesBackEachTime)
{
    if (!session.start(Compositor::mutter))
        GTEST_SKIP() << session.skipReason().toStdString();
    ASSERT_TRUE(session.startPortal());
    SessionClipboard clipboard(session);
    ASSERT_TRUE(clipboard.open()) << clipboard.error().toStdString();
    ASSERT_TRUE(clipboard.setText(QStringLiteral("earlier")));

    const int dictations = positiveFromEnvironment("SAYVANE_GNOME_RUN_DICTATIONS", 30);
    QJsonArray answers;
    for (int i = 1; i <= dictations; ++i)
        answers.append(QJsonObject{{"body", QStringLiteral("{\"text\": \" Dictation %1.\\n\"}").arg(i)}});
    setControl(QJsonObject{{"inference", QJsonObject{{"status", 200}, {"body", "{\"text\": \" Extra.\\n\"}"}}},
                           {"inferenceQueue", answers}});

    QProcessEnvironment env = session.environment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // Sayvane picks XWayland itself
    env.insert(QStringLiteral("SAYVANE_INPUT_DIR"), noKeyboards.path());
    PortalDialogApprover approver(session);
    ASSERT_TRUE(approver.start()) << approver.error().toStdString();
    launch(env);
    ASSERT_TRUE(waitForLog(QStringLiteral("insert: remote control allowed through the RemoteDesktop portal"), 20000))
        << logText().toStdString();
    ASSERT_TRUE(approver.wait()) << approver.error().toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("app: no system tray on this desktop — Settings opened instead"), 10000));
    ASSERT_TRUE(waitForLog(QStringLiteral("app: no notification service ("), 10000));
    // mutter gives the focus to the newest window.
    WaylandTextField field;
    ASSERT_TRUE(field.open(session, Platform::wayland, QStringLiteral("probe")));

    const BusyLoad load(positiveFromEnvironment("SAYVANE_GNOME_RUN_LOAD", 1));
    QElapsedTimer took;
    took.start();
    QString expected;
    int lost = 0;
    int notRestored = 0;
    // The first half one at a time, the second in pairs: the next press
    // 0.1 s after the last release.
    for (int done = 0; done < dictations;) {
        const int count = done >= dictations / 2 && done + 1 < dictations ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                waitMs(100);
            dictate();
            expected += QStringLiteral("Dictation %1.").arg(done + i + 1);
        }
        done += count;
        SCOPED_TRACE(done);
        // A text that waits for the next dictation goes in with it, a space
        // between them: the order is what counts.
        const auto squeezed = [](QString text) { return text.remove(QLatin1Char(' ')); };
        if (!waitUntil([&] { return squeezed(field.text()) == squeezed(expected); }, 15000)) {
            ++lost;
            ADD_FAILURE() << "the field holds: " << field.text().toStdString()
                          << "\nexpected: " << expected.toStdString() << "\n"
                          << logText().right(3000).toStdString();
            expected = field.text();  // the next ones are judged on their own
        }
        // Each look at the clipboard is a read of ours, which puts the
        // restore off a little: looked at slowly.
        bool restored = false;
        for (int look = 0; look < 12 && !restored; ++look) {
            waitMs(400);
            restored = clipboard.text() == QStringLiteral("earlier");
        }
        if (!restored) {
            ++notRestored;
            ADD_FAILURE() << "the clipboard holds: " << clipboard.text().toStdString() << "\n"
                          << logText().right(3000).toStdString();
            ASSERT_TRUE(clipboard.setText(QStringLiteral("earlier")));
        }
    }
    std::printf("%d dictations of the program in %.1f s: %d lost or out of order, %d without the earlier clipboard\n",
                dictations, double(took.elapsed()) / 1000.0, lost, notRestored);
    EXPECT_EQ(inferenceRequests(), dictations);
    // Every chord came with its Control: no key reached the field alone.
    EXPECT_EQ(field.shortcuts().size(), field.keyEvents(55).filter(QStringLiteral("down")).size());
    EXPECT_FALSE(field.text().contains(QLatin1Char('v')));
}

}  // namespace
}  // namespace sayvane::test
