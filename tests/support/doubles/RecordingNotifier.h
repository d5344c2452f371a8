#pragma once

#include "system/Notifier.h"

#include <QList>

namespace sayvane {

// A notifier for tests: every message shown is kept.
class RecordingNotifier final : public Notifier {
public:
    QList<Message> shown;

    BackendInfo backendInfo() const override { return {QStringLiteral("recording"), {}}; }
    void notify(const Message& message) override { shown << message; }
};

}  // namespace sayvane
