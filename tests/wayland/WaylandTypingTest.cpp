// Typing through wtype under sway: the text, characters beyond any layout
// and a line break included, arrives in a native text field through the
// compositor's virtual keyboard, and the clipboard stays as it was.
#include "core/Clock.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"
#include "support/TestHome.h"
#include "support/wayland/SessionClipboard.h"
#include "support/wayland/WaylandSession.h"
#include "support/wayland/WaylandTextField.h"
#include "system/wayland/WtypeChordSender.h"
#include "system/wayland/WtypeTextTyper.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sayvane::test
