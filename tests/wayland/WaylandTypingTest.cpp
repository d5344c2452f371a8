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

}  // namespace
}  // namespace sayvane::test
