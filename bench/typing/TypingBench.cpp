// Typing speed on X11: a text of 2000 characters (ASCII with a few that the
// layout lacks, typed on spare keys) typed into the test text field, timed
// from the start until the field shows all of it. The target is at least
// 200 characters per second.
// SAYVANE_TEST_HELPERS must name the build tree's tests/support folder:
//   SAYVANE_TEST_HELPERS=build/tests/support scripts/test-session.sh
//       build/bench/typing/sayvane_typing_bench [characters]
#include "core/Clock.h"
#include "support/TestHome.h"
#include "support/x11/X11TestKit.h"
#include "system/x11/X11TextTyper.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace sayvane;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    QString text;
    const QString pattern = QStringLiteral("The quick brown fox jumps over the lazy dog — “déjà vu” for 5 €. ");
    while (text.size() < count)
        text += pattern;
    text.truncate(count);

    test::TextField field;
    if (!field.open()) {
        std::fprintf(stderr, "the text field did not open (run inside scripts/test-session.sh)\n");
        return 1;
    }
    x11::X11TextTyper typer(Clock::system());
    bool done = false;
    QElapsedTimer timer;
    timer.start();
    typer.type(text, [&](const TextTyper::Result&) { done = true; });
    test::waitUntil([&] { return done; }, 60000);
    const double sent = double(timer.nsecsElapsed()) / 1e9;
    const bool arrived = field.waitForText(text, 60000);
    const double all = double(timer.nsecsElapsed()) / 1e9;
    std::printf("typed %d characters: sent in %.2f s, in the field after %.2f s: %.0f characters per second "
                "(target 200)%s\n",
                count, sent, all, count / all, arrived ? "" : " — the text did not arrive whole");
    return arrived && count / all >= 200 ? 0 : 2;
}
