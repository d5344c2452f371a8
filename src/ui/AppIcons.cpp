#include "ui/AppIcons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>

// The resources live in a static library: register them before first use.
static void initIconResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)done;
}

namespace sayvane::AppIcons {

namespace {

constexpr int kTraySizes[] = {16, 22, 24, 32, 48, 64};
constexpr int kAppSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace

QString applicationIconPath()
{
    initIconResources();
    return QStringLiteral(":/icons/app.sayvane.Sayvane.svg");
}
QString trayMicPath()
{
    initIconResources();
    return QStringLiteral(":/icons/tray-mic.svg");
}
QString trayMicFillPath()
{
    initIconResources();
    return QStringLiteral(":/icons/tray-mic-fill.svg");
}
QString trayMicFillRedPath()
{
    initIconResources();
    return QStringLiteral(":/icons/tray-mic-fill-red.svg");
}

QPixmap render(const QString& path, int size, const QColor& color)
{
    initIconResources();
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    if (color.isValid()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
    }
    return pixmap;
}

QIcon application()
{
    QIcon icon;
    for (int size : kAppSizes)
        icon.addPixmap(render(applicationIconPath(), size));
    return icon;
}

QIcon tray(bool recording, const QColor& templateColor)
{
    QIcon icon;
    for (int size : kTraySizes) {
        icon.addPixmap(recording ? render(trayMicFillRedPath(), size)
                                 : render(trayMicPath(), size, templateColor));
    }
    return icon;
}

QIcon tray(bool recording)
{
    return tray(recording, QGuiApplication::palette().color(QPalette::WindowText));
}

}  // namespace sayvane::AppIcons
