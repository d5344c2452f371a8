#pragma once

#include "config/Config.h"
#include "core/Clock.h"
#include "system/KeyEventSource.h"
#include "system/OwnKeyFilter.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace sayvane {

// Watches the keyboard system-wide for the one key chosen for dictation and
// reports its presses and releases, and (while enabled) every Escape press,
// auto-repeats included. The key source may deliver raw key events or
// named activations; the filtering here is the same for both. It only
// listens: every key still reaches the focused window. Its signals are
// queued to the main thread, never emitted from inside the event handler. A 30-second watchdog puts the listener back
// when the window system dropped it, and recreates it when that fails.
class HotkeyMonitor final : public QObject {
    Q_OBJECT

public:
    using SourceFactory = std::function<std::unique_ptr<KeyEventSource>()>;

    // `factory` makes the key source at each start() (the platform's
    // PlatformServices::makeKeySource, or a test's).
    HotkeyMonitor(Clock& clock, SourceFactory factory, QObject* parent = nullptr);
    ~HotkeyMonitor() override;

    // Set by the owner at any time. `key` is read at every event, so a
    // change takes effect at the next one.
    HotkeyChoice key = HotkeyChoice::rightAlt;
    bool escapeEnabled = false;

    // A named activation from outside the key source (the D-Bus trigger),
    // filtered like the source's own: press and release move the key, a
    // toggle is reported (but not one that follows the last within
    // kToggleRepeatGap: desktop shortcuts fire again on every key repeat),
    // cancel is an Escape. Works whether or not the listener runs.
    void activate(KeyEventSource::Activation activation);

    // Our own paste chord is about to go out with these keys (evdev codes):
    // their events are not the user's, not for any rule here.
    void expectOwnKeys(const QList<int>& evdevCodes);

    // Opens the key source and starts the watchdog. False when no keyboard
    // can be listened to (no X display with XInput2); nothing changes then.
    bool start();
    // Stops the watchdog and closes the key source. keyIsDown is kept.
    void stop();

    bool isListening() const { return m_source != nullptr; }
    bool keyIsDown() const { return m_keyIsDown; }
    bool hasWatchdog() const { return m_watchdog != nullptr; }

    // The evdev code of each choice's key, and of Escape.
    static int evdevCode(HotkeyChoice choice);
    static constexpr int kEscapeEvdevCode = 1;
    static constexpr std::chrono::seconds kWatchdogPeriod{30};
    // How long into a hold another key counts as using the key as a modifier.
    static constexpr std::chrono::milliseconds kInterruptWindow{1000};
    static constexpr std::chrono::milliseconds kToggleRepeatGap{600};

signals:
    void pressed();
    void released();
    // An Escape press while escapeEnabled.
    void escapePressed();
    // A "toggle" activation (a trigger that cannot hold a key down).
    void toggled();
    // Another key went down within the first second of a hold: the key was
    // used as a modifier (AltGr+Q for "@", Alt+Tab), not held to talk. At
    // most once per hold, after its pressed(); released() still follows.
    void interrupted();

private:
    void handle(const KeyEventSource::Event& event);
    void keyWent(bool down);
    void startWatchdog();
    void watchdogTick();
    void queue(void (HotkeyMonitor::*report)());

    Clock& m_clock;
    SourceFactory m_factory;
    std::unique_ptr<KeyEventSource> m_source;
    bool m_keyIsDown = false;
    qint64 m_pressedAtMs = 0;
    bool m_holdInterrupted = false;
    std::unique_ptr<Timer> m_watchdog;
    std::optional<qint64> m_lastToggleMs;
    OwnKeyFilter m_ownKeys;
};

}  // namespace sayvane
