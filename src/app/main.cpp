#include "app/AppDelegate.h"
#include "app/SelfCheck.h"
#include "config/Log.h"
#include "core/AppInfo.h"
#include "core/Paths.h"
#include "system/platform/PlatformLoader.h"
#include "ui/AppIcons.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The application object and its one delegate, reachable process-wide; both
// live until main() returns.
QApplication* g_application = nullptr;
sayvane::AppDelegate* g_delegate = nullptr;

bool hasArgument(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}

void printLine(const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (hasArgument(argc, argv, "--version")) {
        printLine(sayvane::SelfCheck::versionLine());
        return 0;
    }
    const bool check = hasArgument(argc, argv, "--check");
    // Without a display --check still answers, with widgets off screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && check)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    g_application = &application;
    QApplication::setApplicationName(sayvane::AppInfo::name());
    QApplication::setApplicationVersion(sayvane::AppInfo::version());
    QApplication::setDesktopFileName(sayvane::AppInfo::applicationId());
    QApplication::setQuitOnLastWindowClosed(false);

    // The texts in the system's language, where a translation is installed
    // (<data>/translations/sayvane_<locale>.qm); otherwise as written.
    QTranslator translator;
    if (translator.load(QLocale(), QStringLiteral("sayvane"), QStringLiteral("_"),
                        sayvane::Paths::programDataDir() + QStringLiteral("/translations")))
        QApplication::installTranslator(&translator);

    // The session is looked at once, here; every platform service comes
    // from this choice.
    sayvane::PlatformServices platform = sayvane::PlatformLoader::load(sayvane::Clock::system());

    if (check) {
        const auto report = sayvane::SelfCheck::run(platform);
        for (const QString& line : report.lines)
            printLine(line);
        sayvane::Log::flush();
        return report.canDictate ? 0 : 1;
    }

    QApplication::setWindowIcon(sayvane::AppIcons::application());
    platform.log();
    // The delegate goes before the application object: its components talk
    // to the sound server and the X display.
    auto delegate = std::make_unique<sayvane::AppDelegate>(sayvane::AppEnvironment::production(std::move(platform)));
    g_delegate = delegate.get();
    QTimer::singleShot(0, g_delegate, [] { g_delegate->launch(); });
    application.exec();
    sayvane::Log::flush();
    delegate.reset();
    g_delegate = nullptr;
    return 0;
}
