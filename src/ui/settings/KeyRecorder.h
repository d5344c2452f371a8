#pragma once

#include "config/KeyBinding.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace sayvane {

// What "Press the key you want…" makes of the keys and buttons pressed
// while it records (evdev codes): the keys are shown as they go down, and
// once everything is let go the binding is accepted, accepted after a
// warning (a key that types text on its own, one another program has
// taken) or refused (no binding can be made of it). Escape cancels.
class KeyRecorder final {
    Q_DECLARE_TR_FUNCTIONS(KeyRecorder)

public:
    enum class Verdict { recording, accepted, warned, refused, cancelled };

    // Whether another program holds the binding's keys already (a grab
    // fails); none asked when not set.
    std::function<bool(const KeyBinding&)> isTaken;
    // The mode the recorded binding gets.
    ActivationMode mode = ActivationMode::hold;

    // Starts again, forgetting what was pressed.
    void start();
    void press(int code);
    void release(int code);

    Verdict verdict() const { return m_verdict; }
    // The keys as they stand: "Ctrl+…" while a key may follow, "Ctrl+Space".
    QString shown() const;
    // The binding recorded, once accepted or warned about.
    std::optional<KeyBinding> binding() const;
    // Why it was warned about or refused, in words.
    QString reason() const { return m_reason; }

private:
    void decide();

    Verdict m_verdict = Verdict::recording;
    QList<int> m_held;
    unsigned m_modifiers = 0;
    int m_modifierCode = 0;
    int m_key = 0;
    bool m_severalModifiers = false;
    QString m_reason;
};

}  // namespace sayvane
