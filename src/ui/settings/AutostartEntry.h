#pragma once

#include <QString>

namespace sayvane {

// "Launch at login": the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/app.sayvane.Sayvane.desktop, which desktop
// sessions read at login to start Sayvane.
namespace AutostartEntry {

// True when the entry exists and the desktop has not been told to skip it
// (Hidden=true, or X-GNOME-Autostart-enabled=false as GNOME's tools write).
bool isEnabled();

// Writes the entry, starting `executable`; false when it could not be written
// (the file is replaced atomically, so a failure leaves the old state).
bool enable(const QString& executable);
// The running program (QCoreApplication::applicationFilePath()).
bool enable();

// Removes the entry; true when none is left.
bool disable();

// The entry's text for `executable`.
QString desktopEntryText(const QString& executable);

// `path` as one argument of a desktop entry's Exec key: quoted, with the
// characters the entry format reserves escaped, so no path (spaces, quotes,
// dollar signs, percent signs, backslashes) turns into more than that one
// argument or into a field code.
QString execArgument(const QString& path);

}  // namespace AutostartEntry

}  // namespace sayvane
