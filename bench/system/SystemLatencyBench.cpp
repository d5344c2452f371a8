// Measures, on the X display in DISPLAY:
//  - key: the time from a synthetic right Alt press sent to the X server
//    (XTest, flushed) until HotkeyMonitor's pressed() arrives on the main thread;
//  - insert: the time from TextInjector::insert() until the text is in a
//    real text field of another process, texts given back to back (each
//    waits for the one before to have been read);
//  - paste and restore: from the text being ready (insert()) until the
//    target has it, and from there until the earlier clipboard (held by a
//    plain X client) is put back, for the text field (a quick target) and
//    for a plain X client that reads 1.5 s after the chord.
// Prints median, 95th percentile and maximum in milliseconds.
//
//   scripts/test-session.sh build/bench/system/bench_system_latency [--presses N] [--inserts N] [--restores N]

#include "core/Clock.h"
#include "support/TestHome.h"
#include "support/x11/X11TestKit.h"
#include "system/HotkeyMonitor.h"
#include "system/TextInjector.h"
#include "system/x11/X11Clipboard.h"
#include "system/x11/X11InputInjector.h"
#include "system/x11/X11KeyEventSource.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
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
    std::printf("%s: n=%zu median %.3f ms, p95 %.3f ms, max %.3f ms\n", name, ms.size(), median, p95, ms.back());
}

// The clipboard, with the moment of each restore noted.
class TimedClipboard final : public Clipboard {
public:
    TimedClipboard(Clipboard& inner, std::function<void()> onRestore)
        : m_inner(inner), m_onRestore(std::move(onRestore))
    {}
    BackendInfo backendInfo() const override { return m_inner.backendInfo(); }
    void snapshot(Selection selection, SnapshotDone done) override { m_inner.snapshot(selection, std::move(done)); }
    Mark setText(const QString& text, Selection selection, ReadHandler onRead) override
    {
        return m_inner.setText(text, selection, std::move(onRead));
    }
    bool stillOurs(const Mark& mark, Selection selection) override { return m_inner.stillOurs(mark, selection); }
    void restore(const ClipboardSnapshot& snapshot, Selection selection) override
    {
        m_inner.restore(snapshot, selection);
        m_onRestore();
    }
    bool reportsReads() const override { return m_inner.reportsReads(); }

private:
    Clipboard& m_inner;
    std::function<void()> m_onRestore;
};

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

    HotkeyMonitor monitor(sayvane::Clock::system(),
                          [] { return std::make_unique<sayvane::x11::X11KeyEventSource>(sayvane::Clock::system()); });
    QElapsedTimer clock;
    double pressedAt = 0;
    std::vector<double> keyMs;
    bool down = false;
    QObject::connect(&monitor, &sayvane::HotkeyMonitor::pressed, [&] {
        keyMs.push_back(clock.nsecsElapsed() / 1e6 - pressedAt);
        down = true;
    });
    QObject::connect(&monitor, &sayvane::HotkeyMonitor::released, [&] { down = false; });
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
    report("key press to pressed()", keyMs);

    test::TextField field;
    if (!field.open()) {
        std::fprintf(stderr, "the text field did not start\n");
        return 1;
    }
    x11::X11Clipboard x11Clipboard;
    x11::X11InputInjector input;
    double restoredAt = -1;
    TimedClipboard clipboard(x11Clipboard, [&] { restoredAt = clock.nsecsElapsed() / 1e6; });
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
    report("insert to text in field, back to back", insertMs);
    // Lets the last restore pass.
    test::waitUntil([] { return false; }, 1500);

    const int restores = argValue(argc, argv, "--restores", 5);
    test::SelectionOwner owner;
    if (!owner.own({{"UTF8_STRING", "the earlier clipboard"}})) {
        std::fprintf(stderr, "the clipboard owner did not start\n");
        return 1;
    }
    // `received` says when the target has the text, in ms on `clock`.
    const auto measure = [&](const char* name, const std::function<double(int)>& received) {
        std::vector<double> toTarget, toRestore;
        for (int i = 0; i < restores; ++i) {
            restoredAt = -1;
            const double start = clock.nsecsElapsed() / 1e6;
            injector.insert(QStringLiteral("restore %1 ").arg(i));
            const double got = received(i);
            if (got < 0 || !test::waitUntil([&] { return restoredAt >= 0; }, 15000))
                continue;
            toTarget.push_back(got - start);
            toRestore.push_back(restoredAt - got);
        }
        report((std::string(name) + ": text ready to target has it").c_str(), toTarget);
        report((std::string(name) + ": target has it to restore").c_str(), toRestore);
    };
    measure("quick target (text field)", [&](int i) -> double {
        expected += QStringLiteral("restore %1 ").arg(i);
        return field.waitForText(expected, 3000) ? clock.nsecsElapsed() / 1e6 : -1;
    });
    field.stop();
    test::PasteTarget late;
    if (!late.open(1500)) {
        std::fprintf(stderr, "the late target did not start\n");
        return 1;
    }
    measure("target reading 1.5 s late", [&](int i) -> double {
        return test::waitUntil([&] { return late.pasted().size() > i; }, 5000) ? clock.nsecsElapsed() / 1e6 : -1;
    });
    return 0;
}
