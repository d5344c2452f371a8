// sayvane-ui-screenshots OUTPUT_DIR
//
// Renders every state of the recording pill and the About window's content
// to PNG files in OUTPUT_DIR, with time moved forward on a manual clock so
// the meter and the clock show a moment of a real dictation.
#include "core/ManualClock.h"
#include "support/PillParts.h"
#include "ui/AboutView.h"
#include "ui/AppIcons.h"
#include "ui/RecordingIndicator.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <cmath>
#include <cstdio>

using namespace std::chrono_literals;
using sayvane::RecordingIndicator;

namespace {

bool save(QWidget* widget, const QDir& dir, const QString& name)
{
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    const bool ok = widget->grab().save(path);
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// Moves the clock forward in meter-sized steps, so timers fire as they would.
void run(sayvane::ManualClock& clock, std::chrono::milliseconds total)
{
    for (auto t = 0ms; t < total; t += 33ms)
        clock.advance(33ms);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;
    QApplication::setWindowIcon(sayvane::AppIcons::application());

    bool ok = true;
    sayvane::ManualClock clock;
    RecordingIndicator pill(clock);

    // A voice: the level rises and falls like speech.
    pill.show(RecordingIndicator::Mode::Listening, [&clock] {
        const double t = clock.monotonicMs() / 1000.0;
        return float(0.35 + 0.3 * std::sin(t * 5.0) + 0.15 * std::sin(t * 13.0));
    });
    run(clock, 7200ms);
    ok &= save(sayvane::test::pill::panel(), dir, QStringLiteral("pill-listening"));

    pill.show(RecordingIndicator::Mode::Transcribing);
    run(clock, 1500ms);
    ok &= save(sayvane::test::pill::panel(), dir, QStringLiteral("pill-transcribing"));

    pill.showTransient(QStringLiteral("Cancelled"));
    run(clock, 600ms);
    ok &= save(sayvane::test::pill::panel(), dir, QStringLiteral("pill-transient"));

    pill.showTransient(QStringLiteral("Copied to clipboard \u2014 press Ctrl+V to paste"));
    run(clock, 600ms);
    ok &= save(sayvane::test::pill::panel(), dir, QStringLiteral("pill-transient-long"));

    sayvane::AboutView about;
    about.adjustSize();
    ok &= save(&about, dir, QStringLiteral("about"));

    for (int size : {256, 64}) {
        const QString name = QStringLiteral("icon-%1.png").arg(size);
        ok &= sayvane::AppIcons::render(sayvane::AppIcons::applicationIconPath(), size).save(dir.filePath(name));
    }
    ok &= sayvane::AppIcons::tray(false, false).pixmap(64, 64).save(dir.filePath("tray-idle.png"));
    ok &= sayvane::AppIcons::tray(true).pixmap(64, 64).save(dir.filePath("tray-recording.png"));
    return ok ? 0 : 1;
}
