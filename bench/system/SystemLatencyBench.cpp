// Measures, on the X display in DISPLAY:
//  - key: the time from a synthetic right Alt press sent to the X server
//    (XTest, flushed) until HotkeyMonitor's onPress runs on the main thread;
//  - insert: the time from TextInjector::insert() until the text is in a
//    real text field of another process.
// Prints median, 95th percentile and maximum in milliseconds.
//
//   scripts/test-session.sh build/bench/system/bench_system_latency [--presses N] [--inserts N]

#include "support/TestHome.h"
#include "support/x11/X11TestKit.h"
#include "system/HotkeyMonitor.h"
#include "system/TextInjector.h"
#include "system/x11/X11Clipboard.h"
#include "system/x11/X11InputInjector.h"
#include "system/x11/X11KeyEventSource.h"
#include "core/Clock.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace sayvane;

namespace {

void report(const char* name, std::vector<double> ms)
{
    if (ms.empty()) {
        std::printf("%s: no samples\n", name);
        return;
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    std::printf("%s: n=%zu median %.3f ms, p95 %.3f ms, max %.3f ms\n", name, ms.size(), median,
                p95, ms.back());
}

int argValue(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    }
    return fallback;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("SAYVANE_TEST_HELPERS"))
        qputenv("SAYVANE_TEST_HELPERS", SAYVANE_TEST_HELPERS_DIR);
    QApplication app(argc, argv);
    const int presses = argValue(argc, argv, "--presses", 200);
    const int inserts = argValue(argc, argv, "--inserts", 30);

    test::FakeKeyboard keyboard;
    if (!keyboard.isOpen()) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }

    HotkeyMonitor monitor(sayvane::Clock::system(), [] {
        return std::make_unique<sayvane::x11::X11KeyEventSource>(sayvane::Clock::system());
    });
    QElapsedTimer clock;
    double pressedAt = 0;
    std::vector<double> keyMs;
    bool down = false;
    monitor.onPress = [&] {
        keyMs.push_back(clock.nsecsElapsed() / 1e6 - pressedAt);
        down = true;
    };
    monitor.onRelease = [&] { down = false; };
    if (!monitor.start()) {
        std::fprintf(stderr, "the key listener did not start\n");
        return 1;
    }
    clock.start();
    for (int i = 0; i < presses; ++i) {
        pressedAt = clock.nsecsElapsed() / 1e6;
        keyboard.press(test::FakeKeyboard::kRightAlt);
        test::waitUntil([&] { return down; }, 2000);
        keyboard.release(test::FakeKeyboard::kRightAlt);
        test::waitUntil([&] { return !down; }, 2000);
    }
    monitor.stop();
    report("key press to onPress", keyMs);

    test::TextField field;
    if (!field.open()) {
        std::fprintf(stderr, "the text field did not start\n");
        return 1;
    }
    x11::X11Clipboard clipboard;
    x11::X11InputInjector input;
    TextInjector injector(clipboard, input, sayvane::Clock::system());
    std::vector<double> insertMs;
    QString expected;
    for (int i = 0; i < inserts; ++i) {
        const QString text = QStringLiteral("sample %1 ").arg(i);
        expected += text;
        const double start = clock.nsecsElapsed() / 1e6;
        injector.insert(text);
        if (field.waitForText(expected, 3000))
            insertMs.push_back(clock.nsecsElapsed() / 1e6 - start);
    }
    report("insert to text in field", insertMs);
    return 0;
}
