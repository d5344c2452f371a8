// The built `sayvane` program under Wayland compositors of the tests' own
// (tests/support/wayland), dictating through the command-line trigger as a
// compositor key binding would: pasted into the focused window and the
// earlier clipboard back on wlroots (sway), KDE (KWin) and GNOME (mutter),
// and, where the desktop offers neither the paste keys nor a clipboard
// (weston), kept in the history only, with a word on how to enable paste.
#include "EndToEndFixture.h"

#include "config/KeyBinding.h"
#include "support/wayland/PortalDialogApprover.h"
#include "system/TextInjector.h"

namespace sayvane::test {
namespace {

using Platform = WaylandSession::Platform;

class WaylandEndToEndTest : public EndToEndTest {
protected:
    // Starts `compositor`, or skips the test where it cannot run here.
    bool bringUp(Compositor which)
    {
        if (!session.start(which)) {
            skip = session.skipReason();
            return false;
        }
        // No keyboard Sayvane may read: the trigger is the way in.
        env = session.environment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // Sayvane picks XWayland itself
        env.insert(QStringLiteral("SAYVANE_INPUT_DIR"), noKeyboards.path());
        return true;
    }
    // The key held through the trigger while speaking.
    void dictate()
    {
        ASSERT_EQ(run({QStringLiteral("--press")}, env).exitCode, 0);
        waitMs(150);
        speak();
        ASSERT_EQ(run({QStringLiteral("--release")}, env).exitCode, 0);
    }
    void expectChecked(const QStringList& lines)
    {
        const Run check = run({QStringLiteral("--check")}, env);
        for (const QString& line : lines)
            EXPECT_TRUE(check.out.contains(QLatin1Char('\n') + line)) << line.toStdString() << "\n"
                                                                      << check.out.toStdString();
    }
    // Polls `holds` a few times, slowly: every look at the clipboard is a
    // read of it, and reads put the restore off a little each time.
    bool slowlyUntil(const std::function<bool()>& holds)
    {
        for (int look = 0; look < 8; ++look) {
            waitMs(600);
            if (holds())
                return true;
        }
        return false;
    }
    // Gives a native window of the kit an input event newer than the
    // clipboard it replaces, then has it copy `contents`.
    void copyIn(WaylandTextField& field, SessionKeyboard& keyboard, const QMap<QString, QByteArray>& contents)
    {
        const int from = int(field.lines().size());
        ASSERT_TRUE(keyboard.chord({QStringLiteral("Shift_L")}));
        ASSERT_FALSE(field.waitForLine(QStringLiteral("KEY"), 3000, from).isEmpty());
        ASSERT_TRUE(field.offer(contents));
    }

    WaylandSession session;
    QString skip;
    QTemporaryDir noKeyboards;
    QProcessEnvironment env;
};

// sway: wtype types the chord, data-control holds the clipboard, the
// compositor's window list tells the focus and its app id.
TEST_F(WaylandEndToEndTest, UnderSwayTheTranscriptIsPastedWhereverTheFocusIsAndTheEarlierClipboardComesBack)
{
    if (!bringUp(Compositor::sway))
        GTEST_SKIP() << skip.toStdString();
    SessionKeyboard seatKeyboard(session);  // the seat has no keyboard without one
    ASSERT_TRUE(seatKeyboard.open()) << seatKeyboard.error().toStdString();
    // A profile for an app id of the compositor's window list.
    AppProfile probe;
    probe.name = QStringLiteral("Probe");
    probe.windowClasses = {QStringLiteral("probe")};
    probe.language = QStringLiteral("de");
    probe.customVocabulary = QStringLiteral("Orvanel");
    config.profiles.prepend(probe);
    launch(env);
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("app: session wayland (XWayland) — keys trigger"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("; no GlobalShortcuts portal on this desktop)"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(", paste wtype, clipboard data-control,"))) << log.toStdString();
    expectChecked({QStringLiteral("session: wayland (XWayland)"), QStringLiteral("keys: trigger ("),
                   QStringLiteral("paste: wtype (the focused window from the compositor's window list)"),
                   QStringLiteral("clipboard: data-control"),
                   QStringLiteral("tray: absent — This desktop shows no tray icons")});

    // Without a tray Sayvane opens its Settings, which take the focus: no
    // paste into a window of our own.
    ASSERT_TRUE(waitUntil([&] { return !alerts().isEmpty(); }, 8000));
    EXPECT_EQ(alerts()[0].value("message").toString(), QStringLiteral("Sayvane has no tray icon on this desktop"));
    dictate();
    EXPECT_TRUE(waitForLog(
        QStringLiteral("insert: the focus is in a window of Sayvane's own — left transcript on clipboard"), 10000))
        << "focused: " << session.focusedAppId().toStdString() << "\n"
        << logText().toStdString();

    // A native window takes the focus, and copies the user's clipboard in
    // two types.
    WaylandTextField native;
    ASSERT_TRUE(native.open(session, Platform::wayland, QStringLiteral("probe")));
    SessionClipboard clipboard(session);
    ASSERT_TRUE(clipboard.open()) << clipboard.error().toStdString();
    copyIn(native, seatKeyboard,
           {{QStringLiteral("text/plain"), "earlier"}, {QStringLiteral("text/html"), "<b>earlier</b>"}});
    ASSERT_TRUE(waitUntil([&] { return clipboard.types().contains(QStringLiteral("text/html")); }));

    dictate();
    EXPECT_TRUE(native.waitForText(kTranscript, 10000)) << native.text().toStdString() << "\n"
                                                        << logText().toStdString();
    EXPECT_EQ(native.shortcuts(), QStringList{QStringLiteral("Ctrl+V")});
    EXPECT_EQ(askedLanguagesAndPrompts().value(1), QStringLiteral("de | Orvanel")) << "its app id's profile";
    // Back once the field has read it, both types.
    EXPECT_TRUE(slowlyUntil([&] { return clipboard.read(QStringLiteral("text/html")) == "<b>earlier</b>"; }))
        << clipboard.types().join(QLatin1Char(' ')).toStdString() << "\n"
        << logText().toStdString();
    EXPECT_EQ(clipboard.read(QStringLiteral("text/plain")), QByteArray("earlier"));

    // What another program copies meanwhile is left alone.
    dictate();
    ASSERT_TRUE(native.waitForText(kTranscript + kTranscript, 10000)) << native.text().toStdString();
    ASSERT_TRUE(clipboard.setText(QStringLiteral("theirs")));
    waitMs(int(TextInjector::kRestoreDelay.count()) + 1000);
    EXPECT_EQ(clipboard.text(), QStringLiteral("theirs"));

    // An XWayland window gets the transcript too.
    WaylandTextField onXWayland;
    ASSERT_TRUE(onXWayland.open(session, Platform::xcb, QStringLiteral("probe-x11")));
    dictate();
    EXPECT_TRUE(onXWayland.waitForText(kTranscript, 10000)) << onXWayland.text().toStdString();

    // A terminal, by its app id, gets the terminal's chord.
    WaylandTextField terminal;
    ASSERT_TRUE(terminal.open(session, Platform::wayland, QStringLiteral("foot")));
    dictate();
    EXPECT_TRUE(waitUntil([&] { return !terminal.shortcuts().isEmpty(); }, 10000));
    EXPECT_EQ(terminal.shortcuts(), QStringList{QStringLiteral("Ctrl+Shift+V")});
    EXPECT_EQ(logText().count(QStringLiteral("left transcript on clipboard")), 1) << logText().toStdString();
}

// KDE: the RemoteDesktop portal types the chord (KDE asks no consent for
// the keyboard), data-control holds the clipboard, KWin's window list tells
// the focused window and its app id: Sayvane's own windows are left alone,
// a terminal gets its own paste keys. Without a tray, Settings open by
// themselves at the first start only.
TEST_F(WaylandEndToEndTest, UnderKWinThePortalPastesIntoTheFocusedFieldAtEachStart)
{
    if (!bringUp(Compositor::kwin))
        GTEST_SKIP() << skip.toStdString();
    ASSERT_TRUE(session.startPortal());
    WaylandTextField native;
    ASSERT_TRUE(native.open(session, Platform::wayland, QStringLiteral("probe")));
    const QString tokenFile = Paths::stateHome() + QStringLiteral("/Sayvane/remote-desktop-token");

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        const int before = int(native.lines().size());
        launch(env);
        ASSERT_TRUE(
            waitForLog(QStringLiteral("insert: remote control allowed through the RemoteDesktop portal"), 15000))
            << logText().toStdString() << "\n"
            << session.log(QStringLiteral("portal-backend")).toStdString();
        EXPECT_TRUE(logText().contains(QStringLiteral(", paste portal, clipboard data-control,")))
            << logText().toStdString();
        if (start == 1) {
            // Without a tray Sayvane opens its Settings, which take the focus.
            ASSERT_TRUE(
                waitForLog(QStringLiteral("app: no system tray on this desktop — Settings opened instead"), 10000));
            ASSERT_TRUE(native.waitForBlur(before));
            // KWin's list tells that our own window has the focus.
            dictate();
            EXPECT_TRUE(waitForLog(
                QStringLiteral("insert: the focus is in a window of Sayvane's own — left transcript on clipboard"),
                10000))
                << logText().toStdString();
            const int blurred = int(native.lines().size());
            ASSERT_TRUE(session.focus(QStringLiteral("probe")));
            ASSERT_TRUE(native.waitForFocus(blurred));
        } else {
            // Said in the log only: the field keeps the focus.
            ASSERT_TRUE(waitForLog(
                QStringLiteral("app: no system tray on this desktop — Settings open when Sayvane is started again"),
                10000));
            EXPECT_TRUE(native.waitForLine(QStringLiteral("BLUR"), 500, before).isEmpty());
        }
        dictate();
        EXPECT_TRUE(native.waitForText(kTranscript.repeated(start), 10000)) << native.text().toStdString() << "\n"
                                                                            << logText().toStdString();
        EXPECT_EQ(native.shortcuts(), QStringList(start, QStringLiteral("Ctrl+V")));
        // This KDE portal keeps no permission, so it hands out no token;
        // one that a portal handed out is offered at the next start.
        std::printf("restore token after start %d: %s\n", start, QFile::exists(tokenFile) ? "kept" : "none handed out");
        if (start == 2) {
            expectChecked({QStringLiteral("paste: portal (the RemoteDesktop portal; the desktop asks to allow remote "
                                          "control, or says it started, at every start; the focused window from "
                                          "KWin's window list)")});
            // konsole's app id: the terminal's paste keys.
            WaylandTextField konsole;
            ASSERT_TRUE(konsole.open(session, Platform::wayland, QStringLiteral("org.kde.konsole")));
            ASSERT_TRUE(session.focus(QStringLiteral("org.kde.konsole")));
            dictate();
            EXPECT_TRUE(waitUntil([&] { return !konsole.shortcuts().isEmpty(); }, 10000)) << logText().toStdString();
            EXPECT_EQ(konsole.shortcuts(), QStringList{QStringLiteral("Ctrl+Shift+V")});
        }
        sayvane.terminate();
        ASSERT_TRUE(sayvane.waitForFinished(5000));
    }
}

// KDE's GlobalShortcuts portal is chosen for the keys by itself: the
// session is created and both shortcuts are bound at the start, `--check`
// names the portal with the triggers the desktop gave them, and dictation
// still pastes into the focused field. (KDE 5.27 takes no preferred
// trigger and registers no key for a shortcut without one, so its key
// cannot be pressed here; the trigger stands in for it.)
TEST_F(WaylandEndToEndTest, UnderKWinTheShortcutsPortalGivesTheKeysAndCheckNamesTheirTriggers)
{
    if (!bringUp(Compositor::kwin))
        GTEST_SKIP() << skip.toStdString();
    ASSERT_TRUE(session.startPortal());
    WaylandTextField native;
    ASSERT_TRUE(native.open(session, Platform::wayland, QStringLiteral("probe")));
    config.setBindings({*KeyBinding::parse(QStringLiteral("Ctrl+Space:hold"))});
    const int opened = int(native.lines().size());
    launch(env);
    ASSERT_TRUE(waitForLog(QStringLiteral("hotkey: shortcuts bound through the portal — Dictate (hold): "), 15000))
        << logText().toStdString() << "\n"
        << session.log(QStringLiteral("portal-backend")).toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("— keys portal, paste portal, clipboard data-control,")))
        << logText().toStdString();
    // No keyboard is read, so nothing needs granting.
    EXPECT_TRUE(logText().contains(QStringLiteral(", permissions portal,"))) << logText().toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("insert: remote control allowed through the RemoteDesktop portal"), 15000));
    // Without a tray Sayvane opens its Settings, which take the focus.
    ASSERT_TRUE(waitForLog(QStringLiteral("app: no system tray on this desktop — Settings opened instead"), 10000));
    ASSERT_TRUE(native.waitForBlur(opened));
    // Its notice comes in a window of ours too: up before the focus goes back.
    ASSERT_TRUE(waitForLog(QStringLiteral("app: no notification service ("), 10000));
    waitMs(500);
    const int blurred = int(native.lines().size());
    ASSERT_TRUE(session.focus(QStringLiteral("probe")));
    ASSERT_TRUE(native.waitForFocus(blurred));

    expectChecked({QStringLiteral("keys: portal (GlobalShortcuts: Dictate (hold): "),
                   QStringLiteral("global keys: available"), QStringLiteral("dictation: ready")});
    // The check's wait for the shortcuts started no remote-control session
    // of its own beside the running Sayvane's.
    EXPECT_EQ(logText().count(QStringLiteral("insert: remote control allowed through the RemoteDesktop portal")), 1)
        << logText().toStdString();
    // The check's look leaves the running Sayvane's shortcuts bound.
    dictate();
    EXPECT_TRUE(native.waitForText(kTranscript, 10000)) << native.text().toStdString() << "\n"
                                                        << logText().toStdString();
    EXPECT_FALSE(logText().contains(QStringLiteral("shortcuts portal refused"))) << logText().toStdString();
}

// GNOME: Sayvane on XWayland sets the clipboard though a native window has
// the focus (mutter hands an X11 owner's clipboard to every window), the
// RemoteDesktop portal types the chord once its dialog is approved.
TEST_F(WaylandEndToEndTest, UnderMutterThePortalPastesAfterItsDialogAndTheClipboardComesBackAfterTheRead)
{
    if (!bringUp(Compositor::mutter))
        GTEST_SKIP() << skip.toStdString();
    ASSERT_TRUE(session.startPortal());
    SessionClipboard clipboard(session);
    ASSERT_TRUE(clipboard.open()) << clipboard.error().toStdString();
    ASSERT_TRUE(clipboard.setText(QStringLiteral("earlier")));

    // Without XWayland there is no clipboard: nothing could be pasted, and
    // remote control is not asked for.
    {
        const QProcessEnvironment withXWayland = env;
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        expectChecked({QStringLiteral("clipboard: none — no clipboard: this desktop lets other programs set it only "
                                      "through XWayland, which is not running; nothing can be pasted"),
                       QStringLiteral("paste: none — no way to send the paste keys on this desktop (wtype: ")});
        const QString out = run({QStringLiteral("--check")}, env).out;
        EXPECT_TRUE(out.contains(
            QStringLiteral("; portal: there is no clipboard to paste from, so remote control is not asked for")))
            << out.toStdString();
        env = withXWayland;
    }

    PortalDialogApprover approver(session);
    ASSERT_TRUE(approver.start()) << approver.error().toStdString();
    launch(env);
    ASSERT_TRUE(waitForLog(QStringLiteral("insert: remote control allowed through the RemoteDesktop portal"), 20000))
        << logText().toStdString();
    EXPECT_TRUE(approver.wait()) << approver.error().toStdString();
    expectChecked({QStringLiteral("paste: portal ("), QStringLiteral("clipboard: x11")});
    ASSERT_TRUE(waitForLog(QStringLiteral("app: no system tray on this desktop — Settings opened instead"), 10000));
    // Its notice comes in a window of ours: up before the field opens.
    ASSERT_TRUE(waitForLog(QStringLiteral("app: no notification service ("), 10000));

    // mutter gives the focus to the newest window.
    WaylandTextField native;
    ASSERT_TRUE(native.open(session, Platform::wayland, QStringLiteral("probe")));
    dictate();
    EXPECT_TRUE(native.waitForText(kTranscript, 10000)) << native.text().toStdString() << "\n"
                                                        << logText().toStdString();
    EXPECT_TRUE(slowlyUntil([&] { return clipboard.text() == QStringLiteral("earlier"); }))
        << clipboard.text().toStdString() << "\n"
        << logText().toStdString();
}

// weston here offers nothing: no seat, so no clipboard for anyone (an X11
// program that copies even makes it drop XWayland), no virtual keyboard, no
// portal. Sayvane says what is missing, and a dictation ends with the text
// in its history only: nothing is pasted or copied.
TEST_F(WaylandEndToEndTest, UnderWestonSayvaneSaysWhatIsMissingAndADictationEndsInTheHistory)
{
    if (!bringUp(Compositor::weston))
        GTEST_SKIP() << skip.toStdString();
    launch(env);
    expectChecked({QStringLiteral("paste: none — no way to send the paste keys on this desktop (wtype: the compositor "
                                  "offers no virtual keyboard; portal: no desktop portal runs"),
                   QStringLiteral("clipboard: none — the compositor has no seat, so there is no clipboard to hand the "
                                  "text to"),
                   QStringLiteral("notices: window (no notification service answers")});

    dictate();
    const QString kept = QStringLiteral("insert: no clipboard here (the compositor has no seat, so there is no "
                                        "clipboard to hand the text to) — nothing pasted, transcript kept in the "
                                        "history only");
    ASSERT_TRUE(waitForLog(kept, 10000)) << logText().toStdString();
    const auto told = [&] {
        for (const QJsonObject& alert : alerts())
            if (alert.value("message") == QStringLiteral("Sayvane could not paste the text"))
                return alert.value("informative").toString();
        return QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !told().isEmpty(); }, 3000)) << logText().toStdString();
    EXPECT_TRUE(told().startsWith(QStringLiteral("No way to send the paste keys on this desktop")))
        << told().toStdString();
    EXPECT_TRUE(told().contains(QStringLiteral("install “wtype”"))) << told().toStdString();

    // It goes on: the next dictation ends the same way.
    dictate();
    EXPECT_TRUE(waitUntil([&] { return logText().count(kept) == 2; }, 10000));
    EXPECT_FALSE(logText().contains(QStringLiteral("left transcript on clipboard"))) << logText().toStdString();
    EXPECT_EQ(sayvane.state(), QProcess::Running);
}

}  // namespace
}  // namespace sayvane::test
namespace sayvane::test {
namespace {

// Qt on native Wayland under sway, with no notification service: a notice
// would be a window of its own, which sway focuses. It is not shown, and once
// the Settings window opened for the missing tray is closed, a dictation is
// not refused as going into a window of ours.
TEST_F(WaylandEndToEndTest, UnderSwayANoticeNeverTakesTheFocus)
{
    if (!bringUp(Compositor::sway))
        GTEST_SKIP() << skip.toStdString();
    SessionKeyboard seatKeyboard(session);
    ASSERT_TRUE(seatKeyboard.open()) << seatKeyboard.error().toStdString();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    launch(env);
    ASSERT_TRUE(waitUntil([&] { return !alerts().isEmpty(); }, 8000));
    ASSERT_TRUE(waitForLog(QStringLiteral("app: notice not shown — a window here would take the focus: Sayvane has no "
                                          "tray icon on this desktop")))
        << logText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return session.focusedAppId() == QStringLiteral("app.sayvane.Sayvane"); }, 5000));
    session.swayMessage({QStringLiteral("[title=\"Sayvane Settings\"]"), QStringLiteral("kill")});
    ASSERT_TRUE(waitUntil([&] { return session.focusedAppId().isEmpty(); }, 5000))
        << session.focusedAppId().toStdString();
    dictate();
    EXPECT_TRUE(waitForLog(QStringLiteral(" chars in "), 10000)) << logText().toStdString();
    waitMs(500);
    EXPECT_FALSE(logText().contains(QStringLiteral("a window of Sayvane's own"))) << logText().toStdString();
}

}  // namespace
}  // namespace sayvane::test
