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

// Watches the keyboard (and mouse buttons) system-wide for the bindings
// chosen for dictation and reports their presses and releases, and (while
// enabled) every Escape press, auto-repeats included. A binding is a
// modifier alone, a key with or without modifiers or a button (KeyBinding).
// The key source may deliver raw key events or named activations; the
// filtering here is the same for both. A modifier alone is only listened
// to, so it still reaches the focused window; the other bindings are
// grabbed where the source can. Its signals are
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

    // Set by the owner at any time; read at every event, so a change takes
    // effect at the next one. The running source grabs the new ones at once.
    void setBindings(const QList<KeyBinding>& bindings);
    const QList<KeyBinding>& bindings() const { return m_bindings; }
    // The bindings whose keys another program has taken (their grab failed
    // at the last start() or setBindings()).
    const QList<KeyBinding>& takenBindings() const { return m_taken; }
    // Whether the source keeps the bindings that are not a modifier alone
    // from the focused window (X11); false when they reach it too (evdev).
    bool grabsKeys() const { return m_source && m_source->grabsKeys(); }
    bool escapeEnabled = false;

    // While pressed() is being delivered: the mode of the binding pressed,
    // none for a press from outside (the D-Bus trigger).
    std::optional<ActivationMode> pressMode() const { return m_deliveredMode; }
    // The evdev code of the binding's key or button held now, if one is.
    std::optional<int> heldCode() const;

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

    // While a new key is being chosen (Settings, Welcome) every monitor of
    // the process reports nothing and lets go of its grabs, so the keys
    // reach the window that records them.
    static void pauseAll(bool paused);
    bool isPaused() const { return m_paused; }

    bool isListening() const { return m_source != nullptr; }
    bool keyIsDown() const { return m_keyIsDown; }
    bool hasWatchdog() const { return m_watchdog != nullptr; }

    // The evdev code of each earlier version's key, and of Escape.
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
    // The grabs of some bindings failed: another program has their keys.
    void bindingsTaken(const QList<KeyBinding>& taken);
    // Another key went down within the first second of a hold of a modifier
    // alone: the key was
    // used as a modifier (AltGr+Q for "@", Alt+Tab), not held to talk. At
    // most once per hold, after its pressed(); released() still follows.
    void interrupted();

private:
    void handle(const KeyEventSource::Event& event);
    void keyWent(bool down, std::optional<ActivationMode> mode = std::nullopt, bool modifierAlone = true);
    void grabBindings();
    void startWatchdog();
    void watchdogTick();
    void queue(void (HotkeyMonitor::*report)(), std::optional<ActivationMode> mode = std::nullopt);

    Clock& m_clock;
    SourceFactory m_factory;
    std::unique_ptr<KeyEventSource> m_source;
    bool m_paused = false;
    QList<KeyBinding> m_bindings{KeyBinding::fromChoice(HotkeyChoice::rightAlt, ActivationMode::hold)};
    QList<KeyBinding> m_taken;
    // Modifier keys held now (evdev codes), for combinations.
    QList<int> m_heldModifiers;
    bool m_keyIsDown = false;
    int m_downCode = 0;
    bool m_downIsModifierAlone = true;
    std::optional<ActivationMode> m_deliveredMode;

    qint64 m_pressedAtMs = 0;
    bool m_holdInterrupted = false;
    std::unique_ptr<Timer> m_watchdog;
    std::optional<qint64> m_lastToggleMs;
    OwnKeyFilter m_ownKeys;
};

}  // namespace sayvane
