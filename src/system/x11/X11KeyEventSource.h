#pragma once

#include "system/KeyEventSource.h"
#include "system/x11/X11Display.h"

#include <QByteArray>

#include <QHash>
#include <QSet>

#include <bitset>
#include <memory>

class QSocketNotifier;
union _XEvent;

namespace sayvane {

class Clock;
class Timer;

namespace x11 {

// Listens to XInput2 raw key events (XI_RawKeyPress / XI_RawKeyRelease) on
// the root window of a private connection. Raw events are copies of what
// the keyboard sends, delivered to every client that selects them whoever
// has the focus or a grab, so nothing is grabbed and every key still reaches
// the focused window. Bindings that are not a modifier alone are grabbed
// on the root window (grab()), so their keys and buttons reach only us;
// raw events still report them. Events are read through a socket notifier on the
// thread that opened the source.
//
// The X server's software auto-repeat produces no raw events, so while a key
// that auto-repeats is held this source repeats its press itself, with the
// keyboard's repeat delay and interval (timers from `clock`).
class X11KeyEventSource final : public KeyEventSource {
public:
    explicit X11KeyEventSource(Clock& clock, QByteArray displayName = QByteArray());
    ~X11KeyEventSource() override;

    BackendInfo backendInfo() const override { return {QStringLiteral("x11"), {}}; }

    bool open() override;
    void close() override;
    bool isOpen() const override { return m_display.isOpen(); }
    bool isHealthy() override;
    bool reenable() override;
    // The key's first symbol in the active group is ISO_Level3_Shift or
    // Mode_switch.
    bool isAltGr(int evdevCode) override;
    // X key codes end at 255, eight above the evdev code: keys beyond evdev
    // code 247 (Fn among them) never reach an X client.
    bool canSee(int evdevCode) const override;
    // Passive grabs of each key or button with its modifiers, under every
    // combination of CapsLock, NumLock and ScrollLock.
    QList<KeyBinding> grab(const QList<KeyBinding>& bindings) override;
    bool grabsKeys() const override { return true; }

private:
    bool select();
    // Grabs m_wanted on the open connection, dropping what it held before;
    // returns the bindings whose grab another client holds.
    QList<KeyBinding> applyGrabs();
    bool grabBinding(const KeyBinding& binding, bool grab);
    void readEvents();
    void handleRawKey(int keycode, bool pressed, Origin origin = Origin::unknown);
    void handleRawButton(int button, bool pressed, Origin origin);
    void handleGrabbedEvent(const ::_XEvent& event);
    // What kind of device the slave device `deviceId` is.
    Origin originOf(int deviceId);
    void refreshKeyboardControls();
    void repeatTick();
    void stopRepeat();

    Clock& m_clock;
    X11Display m_display;
    int m_xiOpcode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<Timer> m_repeatTimer;
    std::bitset<256> m_down;
    // Keys the server auto-repeats (auto-repeat on, not a modifier).
    std::bitset<256> m_repeats;
    int m_repeatDelayMs = 660;
    int m_repeatIntervalMs = 40;
    int m_repeatingKeycode = 0;
    QSet<int> m_buttonsDown;
    QList<KeyBinding> m_wanted;
    QList<KeyBinding> m_grabbed;
    // Slave device ids seen so far and whether each is an XTest device.
    QHash<int, bool> m_xtestDevices;
};

}  // namespace x11
}  // namespace sayvane
