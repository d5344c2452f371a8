// The Settings window on the display, as the shell opens it, in a
// throw-away home: for tests that look at it from outside the process
// (through the accessibility bus). Prints "shown" once it is on screen and
// runs until its standard input closes or it is killed.
//
//   sayvane-settings-window
#include "WindowsFixture.h"

#include "app/WindowKeeper.h"
#include "config/ConfigStore.h"
#include "core/ManualClock.h"
#include "models/ModelDownloader.h"
#include "models/WhisperModel.h"
#include "transcription/WhisperEngine.h"
#include "transcription/WhisperEngineControl.h"
#include "ui/SettingsView.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace sayvane;

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"})
        qputenv(name, home.path().toUtf8() + (qstrcmp(name, "HOME") == 0 ? "" : QByteArray("/") + name));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sayvane-settings-window"));

    test::WindowParts parts;
    test::FakeServices& services = parts.services;
    // Every kind of row: permission buttons, an installed and a custom
    // model, an input to choose.
    services.trusted = false;
    services.sources = {{QStringLiteral("usb"), QStringLiteral("USB Headset")}};
    test::touch(WhisperModel::pathFor(QStringLiteral("ggml-small.bin")));
    test::touch(WhisperModel::pathFor(QStringLiteral("my-model.bin")));

    WindowKeeper windows({[&]() -> QWidget* {
                              return new SettingsView(parts.store, parts.engineControl, parts.downloader,
                                                      parts.installer, services, parts.clock);
                          },
                          {},
                          {},
                          {}});
    windows.openSettings();
    QTimer::singleShot(0, [] {
        std::puts("shown");
        std::fflush(stdout);
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            QApplication::quit();
    });
    return QApplication::exec();
}
