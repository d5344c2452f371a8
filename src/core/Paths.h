#pragma once

#include <QString>

namespace sayvane {

// Where Sayvane keeps its files, following the XDG base directory rules.
// Every function reads the environment again on each call, so a process (or a
// test) that changes HOME or XDG_* sees the new places at once. No function
// creates anything.
namespace Paths {

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
QString dataHome();
// $XDG_STATE_HOME, or ~/.local/state.
QString stateHome();
// $XDG_CONFIG_HOME, or ~/.config.
QString configHome();
// The user's home folder ($HOME, else the password database's entry).
QString home();

// <data home>/Sayvane: the models folder lives here.
QString appFolder();
// <data home>/Murmura: the folder an earlier name of the application used.
QString legacyAppFolder();
// <config home>/Sayvane: the settings live here.
QString configFolder();
// <config folder>/config.json
QString configFile();
// <app folder>/config.json: where the settings lived before they moved to
// the config folder.
QString legacyConfigFile();
// <app folder>/models
QString modelsDir();
// <state home>/Sayvane: sayvane.log, sayvane.log.1, whisper-server.log.
QString logDir();
// <state home>/Sayvane/defaults.ini: the small user-defaults store.
QString defaultsFile();
// <state home>/Sayvane/recordings: recordings kept until their text is
// delivered.
QString recordingsDir();
// ~/.local/lib/sayvane/whisper-server: where scripts/install-whisper-server.sh
// puts the whisper-server it builds for this user.
QString userServerFile();
// <config home>/autostart/app.sayvane.Sayvane.desktop
QString autostartFile();

// The program's own data, <executable dir>/../share/sayvane (in the build
// tree and in an installed prefix alike): sounds, translations, ...
QString programDataDir();

// The path with the home folder written as "~" when it lies inside it.
QString withTilde(const QString& path);

}  // namespace Paths

}  // namespace sayvane
