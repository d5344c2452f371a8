#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace sayvane {

// The application's own icons, compiled into the program from data/icons.
namespace AppIcons {

// Resource paths of the SVG files.
QString applicationIconPath();  // ":/icons/app.sayvane.Sayvane.svg"
QString trayMicPath();          // the outlined microphone ("mic"), a black template
QString trayMicFillPath();      // the filled microphone ("mic.fill"), a black template
QString trayMicFillRedPath();   // the filled microphone in the system red

// The application icon at the usual sizes.
QIcon application();

// The tray icon: the outlined microphone in `templateColor` when idle, the
// filled microphone in red while recording.
QIcon tray(bool recording, const QColor& templateColor);
// As above, with the application palette's text colour for the template.
QIcon tray(bool recording);

// An SVG rendered at `size` x `size` pixels, recoloured to `color` when it
// is valid (templates are drawn in black).
QPixmap render(const QString& path, int size, const QColor& color = QColor());

}  // namespace AppIcons

}  // namespace sayvane
