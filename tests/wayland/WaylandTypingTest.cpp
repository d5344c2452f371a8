// Typing through wtype under sway: the text, characters beyond any layout
// and a line break included, arrives in a native text field through the
// compositor's virtual keyboard, and the clipboard stays as it was.
#include "core/Clock.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"
#include "support/TestHome.h"
#include "support/wayland/PortalDialogApprover.h"
#include "support/wayland/SessionClipboard.h"
#include "support/wayland/WaylandSession.h"
#include "support/wayland/WaylandTextField.h"
#include "system/portal/PortalTextTyper.h"
#include "system/portal/RemoteDesktopChordSender.h"
#include "system/wayland/WtypeChordSender.h"
#include "system/wayland/WtypeTextTyper.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <optional>

namespace sayvane::test {
namespace {

TEST(WaylandTyping, UnderSwayTheTextArrivesThroughTheVirtualKeyboard)
{
    WaylandSession session;
    if (!session.start(Compositor::sway))
        GTEST_SKIP() << session.skipReason().toStdString();
    WaylandTextField field;
    ASSERT_TRUE(field.open(session, WaylandSession::Platform::wayland, QStringLiteral("probe"), true));
    SessionClipboard clipboard(session);
    ASSERT_TRUE(clipboard.open());
    const QString clipboardBefore = clipboard.text();
    // wtype finds the compositor the way the program's children do.
    ScopedEnv display("WAYLAND_DISPLAY", session.waylandSocket().toUtf8());

    const QString program = wayland::WtypeChordSender::findProgram();
    ASSERT_FALSE(program.isEmpty()) << "wtype is installed by scripts/setup.sh";
    wayland::WtypeTextTyper typer(program, true, Clock::system());
    ASSERT_TRUE(typer.backendInfo().isAvailable());

    const QString text = QStringLiteral("Hello, World! 1+2=3\né ü ß € — “quotes”");
    std::optional<TextTyper::Result> result;
    typer.type(text, [&](const TextTyper::Result& r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(result->end, TextTyper::Result::End::finished);
    EXPECT_EQ(result->typed, text.toUcs4().size());
    EXPECT_TRUE(field.waitForText(text)) << field.text().toStdString();
    EXPECT_EQ(clipboard.text(), clipboardBefore);
}

// The text goes in runs; a key held or another window in front after a run
// stops the rest, and the result says how much was typed.
TEST(WaylandTyping, UnderSwayAKeyOrAFocusChangeStopsTheTypingBetweenRuns)
{
    WaylandSession session;
    if (!session.start(Compositor::sway))
        GTEST_SKIP() << session.skipReason().toStdString();
    WaylandTextField field;
    ASSERT_TRUE(field.open(session, WaylandSession::Platform::wayland, QStringLiteral("probe"), true));
    ScopedEnv display("WAYLAND_DISPLAY", session.waylandSocket().toUtf8());
    const QString program = wayland::WtypeChordSender::findProgram();
    ASSERT_FALSE(program.isEmpty());

    const int run = wayland::WtypeTextTyper::kRunLength;
    // Three runs and a bit; each run's characters differ, so what arrived
    // tells which runs went.
    QString text;
    for (int i = 0; i < 3 * run + 5; ++i)
        text += QChar(u'a' + (i / run));
    const struct {
        const char* name;
        TextTyper::Result::End end;
    } cases[] = {
        {"a key held", TextTyper::Result::End::keyPressed},
        {"the focus moved", TextTyper::Result::End::focusMoved},
    };
    QString arrived;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The watch sees the user act once the second run has gone out.
        int looks = 0;
        wayland::WtypeTextTyper::Watch watch;
        const bool byKey = c.end == TextTyper::Result::End::keyPressed;
        watch.keyHeld = [&looks, byKey]() -> std::optional<bool> { return byKey && ++looks >= 2; };
        int focusLooks = 0;
        watch.focusedWindow = [&focusLooks, byKey]() -> std::optional<QString> {
            // Asked once at the start, then after each run.
            return !byKey && ++focusLooks >= 3 ? QStringLiteral("other") : QStringLiteral("field");
        };
        wayland::WtypeTextTyper typer(program, true, Clock::system(), watch);
        std::optional<TextTyper::Result> result;
        typer.type(text, [&](const TextTyper::Result& r) { result = r; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
        EXPECT_EQ(result->end, c.end);
        EXPECT_EQ(result->typed, 2 * run);
        EXPECT_EQ(result->total, text.size());
        arrived += text.left(2 * run);
        EXPECT_TRUE(field.waitForText(arrived)) << field.text().toStdString();
    }
}

// Through the desktop's RemoteDesktop portal, the session the chord uses:
// KWin (the KDE portal) and mutter (the GNOME portal, its consent dialog
// approved through the accessibility bus). Each character goes as its key
// symbol.
class PortalTyping : public ::testing::TestWithParam<Compositor> {};

TEST_P(PortalTyping, TheTextArrivesThroughTheRemoteDesktopSession)
{
    const Compositor compositor = GetParam();
    WaylandSession session;
    if (!session.start(compositor))
        GTEST_SKIP() << session.skipReason().toStdString();
    ASSERT_TRUE(session.startPortal()) << session.log(QStringLiteral("portal")).toStdString();
    PortalDialogApprover approver(session);
    if (compositor == Compositor::mutter) {
        ASSERT_TRUE(approver.start()) << approver.error().toStdString();
    }
    WaylandTextField field;
    ASSERT_TRUE(field.open(session, WaylandSession::Platform::wayland, QStringLiteral("probe"), true));
    SessionClipboard clipboard(session);
    ASSERT_TRUE(clipboard.open());
    const QString clipboardBefore = clipboard.text();

    QTemporaryDir state;
    const QDBusConnection bus = session.bus();
    const auto offer = portal::RemoteDesktopChordSender::probe(bus, 5000);
    ASSERT_TRUE(offer.keyboard) << offer.reason.toStdString();
    portal::RemoteDesktopChordSender sender(bus, offer.version, state.filePath(QStringLiteral("token")),
                                            Clock::system());
    ASSERT_TRUE(waitUntil([&] { return sender.ready() || !sender.backendInfo().isAvailable(); }, 20000));
    ASSERT_TRUE(sender.ready()) << sender.notReadyReason().toStdString();
    if (compositor == Compositor::mutter) {
        ASSERT_TRUE(approver.wait()) << approver.error().toStdString();
    }

    portal::PortalTextTyper typer(&sender, nullptr);
    ASSERT_TRUE(typer.backendInfo().isAvailable());
    const auto type = [&](const QString& text) {
        std::optional<TextTyper::Result> result;
        typer.type(text, [&](const TextTyper::Result& r) { result = r; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
        return result.value_or(TextTyper::Result{TextTyper::Result::End::failed, 0, 0});
    };

    // ASCII with Shift symbols, a tab and line breaks arrive exactly.
    const QString ascii = QStringLiteral("Hello, World! 1+2=3 (a_b) ~|{}\"'?\r\nNext\tline\n");
    TextTyper::Result result = type(ascii);
    EXPECT_EQ(result.end, TextTyper::Result::End::finished);
    EXPECT_EQ(result.typed, ascii.size());
    EXPECT_TRUE(field.waitForText(QString(ascii).remove(QLatin1Char('\r')))) << field.text().toStdString();

    // The desktop drops symbols that no key of its keymap has (Latin-1
    // beyond ASCII, Unicode symbols): such a text is refused whole, before
    // any key, so that it is pasted instead of typed with holes.
    for (const QString& text : {QStringLiteral("caf\u00e9"), QStringLiteral("5 \u20ac \u2014 \u201cok\u201d")}) {
        result = type(text);
        EXPECT_EQ(result.end, TextTyper::Result::End::failed);
        EXPECT_EQ(result.typed, 0);
    }
    EXPECT_EQ(field.text(), QString(ascii).remove(QLatin1Char('\r')));

    // A key held or another window in front stops it between characters.
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "a key held" : "the focus moved");
        int looks = 0;
        portal::PortalTextTyper::Watch watch;
        watch.keyHeld = [&]() -> std::optional<bool> { return byKey && ++looks >= 3; };
        watch.focusedWindow = [&]() -> std::optional<QString> {
            // Asked once at the start, then before each character after the first.
            return !byKey && ++looks >= 4 ? QStringLiteral("other") : QStringLiteral("field");
        };
        portal::PortalTextTyper stopping(&sender, nullptr, watch);
        std::optional<TextTyper::Result> stopped;
        stopping.type(QStringLiteral("wxyz"), [&](const TextTyper::Result& r) { stopped = r; });
        ASSERT_TRUE(waitUntil([&] { return stopped.has_value(); }, 20000));
        EXPECT_EQ(stopped->end, byKey ? TextTyper::Result::End::keyPressed : TextTyper::Result::End::focusMoved);
        EXPECT_EQ(stopped->typed, 3);
    }
    EXPECT_TRUE(field.waitForText(QString(ascii).remove(QLatin1Char('\r')) + QStringLiteral("wxywxy")))
        << field.text().toStdString();
    EXPECT_EQ(clipboard.text(), clipboardBefore);
}

INSTANTIATE_TEST_SUITE_P(Wayland, PortalTyping, ::testing::Values(Compositor::kwin, Compositor::mutter),
                         [](const auto& info) {
                             return std::string(info.param == Compositor::kwin ? "kwin" : "mutter");
                         });

}  // namespace
}  // namespace sayvane::test
