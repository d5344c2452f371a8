#pragma once

#include <QString>
#include <QStringList>

namespace sayvane::portal {

// Where the user changes the keys of the GlobalShortcuts portal's
// shortcuts: the portal's own ConfigureShortcuts (interface version 2 and
// later, through the bound session of this process), else, on KDE, the
// shortcuts page of System Settings when one of its programs is on PATH;
// nowhere elsewhere. The program is started detached with a fixed argument
// list, never through a shell.
class GlobalShortcutsSettings final {
public:
    struct Way {
        enum class Kind { none, portal, program } kind = Kind::none;
        QString program;  // the absolute path, for Kind::program
        QStringList arguments;
        bool exists() const { return kind != Kind::none; }
    };

    // `portalCanConfigure`: whether the portal has ConfigureShortcuts for
    // our session; `desktop` as in XDG_CURRENT_DESKTOP; `path` as in PATH.
    static Way find(bool portalCanConfigure, const QString& desktop, const QString& path);
    // The same for this process and its environment.
    static Way find();
    // Whether it could be asked to show them.
    static bool open(const Way& way);
};

}  // namespace sayvane::portal
