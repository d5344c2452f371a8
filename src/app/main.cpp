#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/InstanceLock.h"
#include "app/SelfCheck.h"
#include "app/TriggerClient.h"
#include "app/TriggerService.h"
#include "app/WindowKeeper.h"
#include "config/Log.h"
#include "config/PrivateFile.h"
#include "core/AppInfo.h"
#include "core/Paths.h"
#include "platform/PlatformLoader.h"
#include "ui/AppIcons.h"

#include <QApplication>
#include <QDBusConnection>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

void printLine(const QString& line, FILE* stream = stdout)
{
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

// The texts in the system's language, where a translation is installed
// (<data>/translations/sayvane_<locale>.qm); otherwise as written.
void installTranslation(QTranslator& translator)
{
    if (translator.load(QLocale(), QStringLiteral("sayvane"), QStringLiteral("_"),
                        sayvane::Paths::programDataDir() + QStringLiteral("/translations")))
        QCoreApplication::installTranslator(&translator);
}

// Everything that needs no window: the help, the version, a usage error and
// the calls of the trigger.
int answerWithoutWindows(int argc, char* argv[], const sayvane::CommandLine::Parsed& command)
{
    using Action = sayvane::CommandLine::Action;
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(sayvane::AppInfo::name());
    QCoreApplication::setApplicationVersion(sayvane::AppInfo::version());
    QTranslator translator;
    installTranslation(translator);

    switch (command.action) {
    case Action::help:
        printLine(sayvane::CommandLine::usage());
        return 0;
    case Action::version:
        printLine(sayvane::SelfCheck::versionLine());
        return 0;
    case Action::trigger: {
        const auto result = sayvane::TriggerClient::send(QDBusConnection::sessionBus(), command.activation);
        if (result.done)
            return 0;
        printLine(result.message, stderr);
        return 1;
    }
    default:
        break;
    }
    printLine(command.error, stderr);
    printLine(sayvane::CommandLine::usage(), stderr);
    return sayvane::CommandLine::kUsageExit;
}

// A second launch: the running Sayvane shows its Settings window, where the
// session bus reaches it; otherwise the user is told it runs.
int answerTheRunningOne(const sayvane::InstanceLock& lock)
{
    const auto result = sayvane::TriggerClient::openSettings(QDBusConnection::sessionBus());
    if (result.done) {
        printLine(QCoreApplication::translate("main", "Sayvane is already running; its Settings window opens."));
        return 0;
    }
    const QString running = lock.holderPid() > 0
        ? QCoreApplication::translate("main", "Sayvane is already running (process %1).").arg(lock.holderPid())
        : QCoreApplication::translate("main", "Sayvane is already running.");
    printLine(running + QLatin1Char(' ') + result.message);
    return 0;
}

// Core dumps are off: one would hold the API keys and what was last said.
void turnCoreDumpsOff()
{
    const struct rlimit none {
        0, 0
    };
    ::setrlimit(RLIMIT_CORE, &none);
}

}  // namespace

int main(int argc, char* argv[])
{
    turnCoreDumpsOff();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const sayvane::CommandLine::Parsed command = sayvane::CommandLine::parse(arguments);
    using Action = sayvane::CommandLine::Action;
    if (command.action != Action::run && command.action != Action::check)
        return answerWithoutWindows(argc, argv, command);
    const bool check = command.action == Action::check;

    // Under Wayland the windows go to XWayland where there is one (see
    // Session::windowPlatform); given to Qt as an argument, so that programs
    // Sayvane starts choose their own.
    std::vector<char*> qtArguments(argv, argv + argc);
    QByteArray platformName = command.qtPlatformGiven ? QByteArray() : sayvane::Session::windowPlatform();
    // Without a display --check still answers, with widgets off screen.
    if (check && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !command.qtPlatformGiven)
        platformName = "offscreen";
    static char platformOption[] = "-platform";
    if (!platformName.isEmpty())
        qtArguments.insert(qtArguments.begin() + 1, {platformOption, platformName.data()});
    int qtArgumentCount = int(qtArguments.size());
    qtArguments.push_back(nullptr);

    QApplication application(qtArgumentCount, qtArguments.data());
    QApplication::setApplicationName(sayvane::AppInfo::name());
    QApplication::setApplicationVersion(sayvane::AppInfo::version());
    QApplication::setDesktopFileName(sayvane::AppInfo::applicationId());
    QApplication::setQuitOnLastWindowClosed(false);
    QTranslator translator;
    installTranslation(translator);

    if (check) {
        const sayvane::PlatformServices platform =
            sayvane::PlatformLoader::load(sayvane::Clock::system(), sayvane::PlatformLoader::Use::look);
        const auto report = sayvane::SelfCheck::run(platform);
        for (const QString& line : report.lines)
            printLine(line);
        sayvane::Log::flush();
        return report.canDictate ? 0 : 1;
    }

    // One Sayvane per user and display: the lock, bus or not. When another
    // holds it, that one shows its Settings window instead, where the bus
    // reaches it.
    sayvane::InstanceLock lock;
    const sayvane::InstanceLock::Outcome locked = lock.acquire();
    if (locked == sayvane::InstanceLock::Outcome::heldElsewhere)
        return answerTheRunningOne(lock);
    if (locked == sayvane::InstanceLock::Outcome::unavailable)
        sayvane::Log::log(QStringLiteral("app: could not lock %1 (%2) — a second Sayvane could run beside this one")
                              .arg(lock.path(), lock.problem()));
    // The small state files are never followed through links.
    sayvane::PrivateFile::keepRegularOrNothing(sayvane::Paths::defaultsFile());

    // The trigger's name on the session bus.
    QString busNameTaken;  // what the user is told when another program has it
    sayvane::TriggerService trigger(QDBusConnection::sessionBus());
    switch (trigger.registerOnBus()) {
    case sayvane::TriggerService::Registration::registered:
        break;
    case sayvane::TriggerService::Registration::nameTaken: {
        if (locked == sayvane::InstanceLock::Outcome::unavailable)
            return answerTheRunningOne(lock);
        // Not a Sayvane of this display, which would hold the lock: this one
        // runs, but cannot be reached through the name.
        const QString owner = trigger.ownerDescription();
        sayvane::Log::log(QStringLiteral("app: another program (%1) owns %2 on the session bus — "
                                         "“sayvane --press” and the others cannot reach this Sayvane")
                              .arg(owner, QString::fromLatin1(sayvane::TriggerService::kServiceName)));
        busNameTaken = QCoreApplication::translate("main",
                                                   "Another program (%1) holds Sayvane's name on the session bus, so "
                                                   "“sayvane --press” and the desktop's key bindings cannot reach "
                                                   "this Sayvane. Its own key works as usual.")
                           .arg(owner);
        printLine(busNameTaken, stderr);
        break;
    }
    case sayvane::TriggerService::Registration::noBus:
        sayvane::Log::log(QStringLiteral("app: no session bus — “sayvane --press” and the others cannot reach "
                                         "this Sayvane"));
        break;
    }

    // The session is looked at once, here; every platform service comes
    // from this choice.
    sayvane::PlatformServices platform = sayvane::PlatformLoader::load(sayvane::Clock::system());

    QApplication::setWindowIcon(sayvane::AppIcons::application());
    platform.log();
    // The delegate goes before the application object: its components talk
    // to the sound server and the X display.
    sayvane::AppEnvironment environment = sayvane::AppEnvironment::production(std::move(platform));
    const auto showAlert = environment.showAlert;
    auto delegate = std::make_unique<sayvane::AppDelegate>(std::move(environment));
    sayvane::AppDelegate* shell = delegate.get();
    // The trigger's calls reach the delegate while it lives.
    QObject::connect(&trigger, &sayvane::TriggerService::activationRequested, shell, &sayvane::AppDelegate::activate);
    QObject::connect(&trigger, &sayvane::TriggerService::settingsRequested, shell, &sayvane::AppDelegate::openSettings);
    QTimer::singleShot(0, shell, [shell] { shell->launch(); });
    if (!busNameTaken.isEmpty() && showAlert)
        QTimer::singleShot(0, shell, [showAlert, busNameTaken] {
            showAlert(sayvane::Notice{
                QCoreApplication::translate("main", "Sayvane cannot be reached on the session bus"), busNameTaken, {}});
        });
    application.exec();
    sayvane::Log::flush();
    delegate.reset();
    return 0;
}
