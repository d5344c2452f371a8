#pragma once

#include "system/Notifier.h"

#include <QList>

namespace sayvane {

// A notifier for tests: every message shown is kept, and the test picks
// its actions.
class RecordingNotifier final : public Notifier {
public:
    QList<Message> shown;

    BackendInfo backendInfo() const override { return {QStringLiteral("recording"), {}}; }
    void notify(const Message& message) override { shown << message; }

    // The user picks the action labelled `label` of the last message.
    bool pick(const QString& label)
    {
        if (shown.isEmpty())
            return false;
        for (const Action& action : shown.last().actions) {
            if (action.label == label && action.run) {
                action.run();
                return true;
            }
        }
        return false;
    }
};

}  // namespace sayvane
