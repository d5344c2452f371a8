#include "ui/AppIcons.h"

#include <QGuiApplication>
#include <QPainter>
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
QString trayMicDarkPath()
{
    initIconResources();
    return QStringLiteral(":/icons/tray-mic-dark.svg");
}
QString trayMicLightPath()
{
    initIconResources();
    return QStringLiteral(":/icons/tray-mic-light.svg");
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

bool panelIsDark(const QPalette& palette, const QString& iconTheme, const QString& desktop)
{
    if (iconTheme.contains(QLatin1String("dark"), Qt::CaseInsensitive))
        return true;
    // "GNOME" or "ubuntu:GNOME"; GNOME Classic and Flashback have light panels.
    const QStringList desktops = desktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const bool classic = desktop.contains(QLatin1String("Classic"), Qt::CaseInsensitive)
        || desktop.contains(QLatin1String("Flashback"), Qt::CaseInsensitive);
    if (desktops.contains(QLatin1String("GNOME"), Qt::CaseInsensitive) && !classic)
        return true;
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool panelIsDark()
{
    return panelIsDark(QGuiApplication::palette(), QIcon::themeName(), qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

QIcon tray(bool recording, bool darkPanel)
{
    const QString path = recording ? trayMicFillRedPath() : darkPanel ? trayMicLightPath() : trayMicDarkPath();
    QIcon icon;
    for (int size : kTraySizes)
        icon.addPixmap(render(path, size));
    return icon;
}

QIcon tray(bool recording) { return tray(recording, panelIsDark()); }

}  // namespace sayvane::AppIcons
