#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace sayvane {

// Something the user should know: a short message, a sentence or two of
// detail, and the actions offered with it ("Retry", "Open Settings"). How it
// is shown is the shell's business (a desktop notification, or a window
// that never takes the keyboard focus); an action runs on the main thread
// when the user picks it.
struct Notice {
    struct Action {
        QString label;
        std::function<void()> run;
    };

    QString message;
    QString informative;
    QList<Action> actions;
};

}  // namespace sayvane
