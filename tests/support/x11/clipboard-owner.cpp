// Owns the clipboard with the formats given on the command line and serves
// them until standard input closes or the process is killed:
//   sayvane-clipboard-owner FORMAT DATA [FORMAT DATA ...]
// Prints "OWNED" once the clipboard is set.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    auto* data = new QMimeData;
    for (int i = 1; i + 1 < argc; i += 2)
        data->setData(QString::fromLocal8Bit(argv[i]), QByteArray(argv[i + 1]));
    QGuiApplication::clipboard()->setMimeData(data);
    std::puts("OWNED");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
