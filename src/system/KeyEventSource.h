#pragma once

#include "config/KeyBinding.h"
#include "core/BackendInfo.h"

#include <QList>

#include <functional>

namespace sayvane {

// A system-wide, listen-only view of the keyboard. A backend delivers one
// of two kinds of input:
//  - raw key events (X11, evdev): every press and release of every key,
//    identified by its Linux evdev code (KEY_* of
//    <linux/input-event-codes.h>);
//  - named activations (a compositor key binding, a D-Bus trigger, a
//    shortcuts portal): the dictation key went down or up, was toggled, or
//    dictation should be cancelled.
// Nothing is swallowed, except the keys and buttons of bindings that a
// source can grab (see grab()); every other key still reaches the focused
// window.
// Events are delivered on the thread that opened the source (the main
// thread), from its event loop. HotkeyMonitor does all the filtering.
class KeyEventSource : public PlatformBackend {
public:
    // Where a key event came from, where the window system says it: a
    // device that synthesises events (XTest, a virtual keyboard), or a real
    // keyboard.
    enum class Origin { unknown, synthetic, keyboard };
    struct Event {
        int evdevCode = 0;
        bool pressed = false;
        // A press of a key that is already down: the keyboard's auto-repeat.
        bool repeat = false;
        Origin origin = Origin::unknown;
    };
    enum class Activation { press, release, toggle, cancel };

    using Handler = std::function<void(const Event&)>;
    using ActivationHandler = std::function<void(Activation)>;

    ~KeyEventSource() override;

    // Connects and starts listening. False when no keyboard can be listened
    // to here (no display, missing extension, ...); nothing is left open then.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Whether events are still being delivered: the connection is alive and
    // the event selection is in place.
    virtual bool isHealthy() = 0;
    // Tries to put the selection back on a live connection; returns
    // isHealthy() afterwards.
    virtual bool reenable() = 0;

    // Whether the key of `evdevCode` is AltGr in the keyboard layout in use
    // now: the level-3 shift that types characters such as "@" together
    // with other keys. Works whether or not the source is open; false where
    // it cannot be told.
    virtual bool isAltGr(int evdevCode)
    {
        (void)evdevCode;
        return false;
    }

    // Whether this source can report the key with this evdev code at all
    // (some window systems have no code for keys beyond a range). Needs no
    // open source.
    virtual bool canSee(int evdevCode) const
    {
        (void)evdevCode;
        return true;
    }

    // Keeps the keys of these bindings (those that are not a modifier alone)
    // from the focused window where the window system can: each is taken
    // for us alone, from now on and after every reopening, until the next
    // call. Returns the bindings another program holds already; those are
    // still reported as far as the source sees them. A source that grabs
    // nothing returns none.
    virtual QList<KeyBinding> grab(const QList<KeyBinding>& bindings)
    {
        (void)bindings;
        return {};
    }
    // Whether grab() keeps keys from the focused window here.
    virtual bool grabsKeys() const { return false; }

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setActivationHandler(ActivationHandler handler) { m_activationHandler = std::move(handler); }

protected:
    void deliver(const Event& event)
    {
        if (m_handler)
            m_handler(event);
    }
    void deliver(Activation activation)
    {
        if (m_activationHandler)
            m_activationHandler(activation);
    }

private:
    Handler m_handler;
    ActivationHandler m_activationHandler;
};

}  // namespace sayvane
