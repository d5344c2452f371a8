#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QString>

namespace sayvane {

// The application's own icons, compiled into the program from data/icons.
namespace AppIcons {

// Resource paths of the SVG files.
QString applicationIconPath();  // ":/icons/app.sayvane.Sayvane.svg"
QString trayMicDarkPath();      // the outlined microphone ("mic") in a dark grey, for light panels
QString trayMicLightPath();     // the same in a light grey, for dark panels
QString trayMicFillPath();      // the filled microphone ("mic.fill"), a black template
QString trayMicFillRedPath();   // the filled microphone in the system red

// The application icon at the usual sizes.
QIcon application();

// Whether the panel that shows the tray is dark. No desktop tells a program
// its panel's colours, so this goes by hints, strongest first: an icon theme
// whose name says "dark" (breeze-dark, Papirus-Dark), a GNOME Shell session
// (its top bar is dark in the light style too; `desktop` is
// XDG_CURRENT_DESKTOP), else the palette's window colour.
bool panelIsDark(const QPalette& palette, const QString& iconTheme, const QString& desktop);
// As above, for the running application and session.
bool panelIsDark();

// The tray icon: the outlined microphone in the variant that stands out on
// the panel when idle, the filled microphone in red while recording.
QIcon tray(bool recording, bool darkPanel);
// As above, for the panel panelIsDark() guesses.
QIcon tray(bool recording);

// An SVG rendered at `size` x `size` pixels, recoloured to `color` when it
// is valid (templates are drawn in black).
QPixmap render(const QString& path, int size, const QColor& color = QColor());

}  // namespace AppIcons

}  // namespace sayvane
