// These tests put windows on a small screen (1024×600, as on a netbook):
// Qt's offscreen platform with one screen of that size and window frames,
// chosen before the test main makes QApplication.
#include <QByteArray>
#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

bool chooseSmallScreen()
{
    const QByteArray path =
        QDir::tempPath().toUtf8() + "/sayvane-small-screen-" + QByteArray::number(qint64(::getpid())) + ".json";
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(R"({"windowFrameMargins": true,
  "screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 600,
               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    return qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path);
}

const bool smallScreenChosen = chooseSmallScreen();

}  // namespace
