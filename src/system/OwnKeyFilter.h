#pragma once

#include "system/KeyEventSource.h"

#include <QList>

#include <chrono>

namespace sayvane {

// Tells the key events of our own paste chords from the user's. Before a
// chord goes out, its keys are expected: one press and one release of
// each, for a short while. A key event that matches an expected one is
// ours and is taken off the list, unless its source says it came from a
// real keyboard (a key the user presses during our chord still counts).
// Anything not expected is the user's, whatever its source: remote-desktop
// servers type through the same synthetic devices we use.
class OwnKeyFilter final {
public:
    // How long after the chord its keys may still arrive (a sender that is
    // a child process takes a moment to start).
    static constexpr std::chrono::milliseconds kChordWindow{1500};

    void expect(const QList<int>& evdevCodes, qint64 nowMs);
    // Whether `event` is one of ours; each expected event is matched once.
    bool isOurs(const KeyEventSource::Event& event, qint64 nowMs);

private:
    struct Expected {
        int evdevCode = 0;
        bool pressed = false;
        qint64 untilMs = 0;
    };
    QList<Expected> m_expected;
};

}  // namespace sayvane
