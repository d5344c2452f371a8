// The History window opened over a history of 5000 dictations (the default
// count limit), from the request to the list painted on screen: the file
// read and parsed, the list built, the window shown. The target is 200 ms.
// Run it on a display (scripts/test-session.sh), or with
// QT_QPA_PLATFORM=offscreen:
//   sayvane_history_bench [entries] [runs]
#include "app/HistoryStore.h"
#include "config/ConfigStore.h"
#include "core/ManualClock.h"
#include "support/TestHome.h"
#include "ui/HistoryWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace sayvane;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

    test::TestHome home;
    ManualClock clock;
    ConfigStore store;
    Config config = store.config();
    config.keepHistory = true;
    config.historyMaxEntries = count;
    store.setConfig(config);
    HistoryStore history(store, clock);
    for (int i = 0; i < count; ++i) {
        HistoryEntry entry;
        entry.text = QStringLiteral("Dictation number %1: the quick brown fox jumps over the lazy dog, and then it "
                                    "sends the minutes of the meeting to everyone on the list.")
                         .arg(i);
        entry.engineText = entry.text;
        entry.application = QStringLiteral("org.gnome.TextEditor");
        entry.engine = QStringLiteral("local: ggml-base.en.bin");
        entry.seconds = 6.5;
        history.record(entry);
        clock.advance(std::chrono::seconds(30));
    }
    std::printf("history: %d entries, %lld bytes\n", count, static_cast<long long>(QFileInfo(history.file()).size()));

    {
        QElapsedTimer read;
        read.start();
        const qsizetype n = history.entries().size();
        std::printf("reading %lld entries: %.1f ms\n", static_cast<long long>(n), double(read.nsecsElapsed()) / 1e6);
    }
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        HistoryWindow::Source source;
        source.keepsHistory = [] { return true; };
        source.items = [&history] {
            QList<HistoryWindow::Item> items;
            for (const HistoryEntry& entry : history.entries())
                items.append({entry.id, entry.time, entry.text, entry.application, false, {}});
            return items;
        };
        HistoryWindow window(source);
        window.open();
        window.repaint();
        QApplication::processEvents();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (window.findChild<QListWidget*>()->count() != count) {
            std::fprintf(stderr, "the list holds %d entries, not %d\n", window.findChild<QListWidget*>()->count(),
                         count);
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("open with %d entries: median %.1f ms, slowest %.1f ms, fastest %.1f ms (target 200 ms)\n", count,
                median, times.back(), times.front());
    return median < 200 ? 0 : 2;
}
