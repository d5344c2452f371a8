#pragma once

#include "system/KeyEventSource.h"

#include <QStringList>

namespace sayvane {

// A key source for tests that drives HotkeyMonitor without a window system:
// the test decides whether it opens and stays healthy, and feeds key events.
class RecordingKeyEventSource final : public KeyEventSource {
public:
    bool opens = true;          // what open() returns
    bool healthy = true;        // what isHealthy() returns while open
    bool reenableWorks = true;  // whether reenable() makes it healthy again
    int openCalls = 0;
    int closeCalls = 0;
    int reenableCalls = 0;
    // The keys ("Ctrl+Space") whose grab another program holds.
    QStringList taken;

    BackendInfo backendInfo() const override { return {QStringLiteral("recording"), {}}; }

    bool open() override
    {
        ++openCalls;
        m_open = opens;
        if (m_open)
            healthy = true;
        return m_open;
    }
    void close() override
    {
        ++closeCalls;
        m_open = false;
    }
    bool isOpen() const override { return m_open; }
    bool isHealthy() override { return m_open && healthy; }
    bool reenable() override
    {
        ++reenableCalls;
        if (m_open && reenableWorks)
            healthy = true;
        return isHealthy();
    }

    QList<KeyBinding> grab(const QList<KeyBinding>& bindings) override
    {
        QList<KeyBinding> refused;
        for (const KeyBinding& binding : bindings)
            if (taken.contains(binding.keysText()))
                refused << binding;
        return refused;
    }

    // Delivers one event as the window system would (only while open).
    void feed(int evdevCode, bool pressed, bool repeat = false, Origin origin = Origin::unknown)
    {
        if (m_open)
            deliver(Event{evdevCode, pressed, repeat, origin});
    }
    // Delivers a named activation, as a trigger would (only while open).
    void activate(Activation activation)
    {
        if (m_open)
            deliver(activation);
    }

private:
    bool m_open = false;
};

}  // namespace sayvane
