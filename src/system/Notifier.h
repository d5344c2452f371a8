#pragma once

#include "core/BackendInfo.h"

#include <QList>
#include <QString>

#include <functional>

namespace sayvane {

// Tells the user something without ever taking the keyboard focus: the
// desktop's notification service (freedesktop/), or a window shown without
// activating where none runs (window/). A modal dialog would take the focus,
// and the next dictation would paste into it. Main thread only.
class Notifier : public PlatformBackend {
public:
    struct Action {
        QString label;
        // Runs on the main thread when the user picks the action.
        std::function<void()> run;
    };
    struct Message {
        QString summary;
        QString body;
        QList<Action> actions;
    };

    ~Notifier() override;

    // Shows `message` and returns at once.
    virtual void notify(const Message& message) = 0;
};

}  // namespace sayvane
