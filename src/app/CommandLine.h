#pragma once

#include "system/KeyEventSource.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace sayvane {

// What `sayvane` was asked to do, from its arguments:
//
//   sayvane                      run (or, when one runs, open its Settings)
//   sayvane --check              say what dictation needs here
//   sayvane --press | --release | --toggle | --cancel
//                                drive the running Sayvane's dictation
//   sayvane --version | --help | -h
//
// Qt's own window options (-platform, -style, -session, ...) are let
// through to Qt. Anything else is a usage error: the caller prints the
// error and the usage, and exits with kUsageExit.
class CommandLine final {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    enum class Action { run, check, trigger, version, help, usageError };

    struct Parsed {
        Action action = Action::run;
        // Action::trigger: which call.
        KeyEventSource::Activation activation = KeyEventSource::Activation::press;
        // Action::usageError: what was wrong.
        QString error;
        // The caller named Qt's platform itself (-platform).
        bool qtPlatformGiven = false;
    };

    // `arguments` as the program got them, its own name first.
    static Parsed parse(const QStringList& arguments);
    // The text of --help. Needs the application object.
    static QString usage();

    static constexpr int kUsageExit = 2;
};

}  // namespace sayvane
