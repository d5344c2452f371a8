#include "config/ConfigStore.h"
#include "config/Log.h"
#include "core/AppInfo.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(sayvane::AppInfo::name());
    app.setQuitOnLastWindowClosed(false);

    sayvane::ConfigStore store;
    sayvane::Log::log(QStringLiteral("app: launched Sayvane ") + sayvane::AppInfo::version());
    return app.exec();
}
