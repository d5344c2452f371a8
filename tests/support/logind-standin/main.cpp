// A stand-in for systemd-logind on a private system bus, for the wake-from-
// sleep path. It owns org.freedesktop.login1 and, on each SIGUSR1, emits
// org.freedesktop.login1.Manager.PrepareForSleep(true) and then
// PrepareForSleep(false) from /org/freedesktop/login1: one suspend and resume.
// Prints "ready" on standard output once it owns the name. SIGTERM ends it.
//
// The bus is the one named by DBUS_SYSTEM_BUS_ADDRESS (start it with
// system-bus.conf from this folder).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

void onSignal(int signalNumber)
{
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
}

void emitPrepareForSleep(QDBusConnection& bus, bool start)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                   QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
    signal << start;
    bus.send(signal);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "logind-standin: no system bus: %s\n", qPrintable(bus.lastError().message()));
        return 2;
    }
    if (!bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "logind-standin: cannot own org.freedesktop.login1\n");
        return 3;
    }
    QObject manager;
    bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager);

    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 4;
    QSocketNotifier notifier(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char buffer[16];
        ssize_t n;
        while ((n = ::read(g_pipe[0], buffer, sizeof buffer)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == SIGUSR1) {
                    emitPrepareForSleep(bus, true);
                    emitPrepareForSleep(bus, false);
                    bus.call(QDBusMessage::createMethodCall(
                        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
                    std::printf("woke\n");
                    std::fflush(stdout);
                } else {
                    QCoreApplication::quit();
                }
            }
        }
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
