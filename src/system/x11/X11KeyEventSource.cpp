#include "system/x11/X11KeyEventSource.h"

#include "core/Clock.h"

#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace sayvane {

namespace x11 {

namespace {

// X11 key codes are the evdev codes shifted by 8.
constexpr int kEvdevOffset = 8;

}  // namespace

X11KeyEventSource::X11KeyEventSource(Clock& clock, QByteArray displayName)
    : m_clock(clock), m_display(std::move(displayName))
{}

X11KeyEventSource::~X11KeyEventSource() { close(); }

bool X11KeyEventSource::canSee(int evdevCode) const { return evdevCode >= 0 && evdevCode + kEvdevOffset <= 255; }

bool X11KeyEventSource::open()
{
    close();
    if (!m_display.open())
        return false;
    if (!hasXInput2(m_display.get(), &m_xiOpcode) || !select()) {
        m_display.close();
        return false;
    }
    refreshKeyboardControls();
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display.get()), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    m_repeatTimer = m_clock.createTimer();
    m_repeatTimer->setSingleShot(true);
    m_repeatTimer->setCallback([this] { repeatTick(); });
    readEvents();
    return true;
}

void X11KeyEventSource::close()
{
    stopRepeat();
    m_repeatTimer.reset();
    m_notifier.reset();
    m_display.close();
    m_down.reset();
    m_xtestDevices.clear();
}

bool X11KeyEventSource::select()
{
    Display* display = m_display.get();
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    return m_display.trapErrors([&] { XISelectEvents(display, DefaultRootWindow(display), &mask, 1); });
}

bool X11KeyEventSource::isHealthy()
{
    if (!m_display.isOpen() || m_display.isDead())
        return false;
    Display* display = m_display.get();
    bool selected = false;
    m_display.trapErrors([&] {
        int count = 0;
        XIEventMask* masks = XIGetSelectedEvents(display, DefaultRootWindow(display), &count);
        for (int i = 0; masks && i < count; ++i) {
            if (masks[i].deviceid == XIAllMasterDevices && masks[i].mask_len >= XIMaskLen(XI_RawKeyRelease)
                && XIMaskIsSet(masks[i].mask, XI_RawKeyPress) && XIMaskIsSet(masks[i].mask, XI_RawKeyRelease))
                selected = true;
        }
        if (masks)
            XFree(masks);
    });
    // The round trips may have moved events into Xlib's queue, where the
    // socket notifier would not see them.
    readEvents();
    if (!m_display.isDead())
        refreshKeyboardControls();
    return selected && !m_display.isDead();
}

bool X11KeyEventSource::reenable()
{
    if (!m_display.isOpen() || m_display.isDead())
        return false;
    select();
    return isHealthy();
}

bool X11KeyEventSource::isAltGr(int evdevCode)
{
    if (!canSee(evdevCode))
        return false;
    // A connection of its own when the source is closed (Settings asks).
    X11Display temporary(m_display.displayName());
    X11Display* connection = &m_display;
    if (!m_display.isOpen() || m_display.isDead()) {
        if (!temporary.open())
            return false;
        connection = &temporary;
    }
    Display* display = connection->get();
    const int keycode = evdevCode + kEvdevOffset;
    bool altGr = false;
    connection->trapErrors([&] {
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        const KeySym symbol = XkbKeycodeToKeysym(display, KeyCode(keycode), state.group, 0);
        altGr = symbol == XK_ISO_Level3_Shift || symbol == XK_Mode_switch;
    });
    if (connection == &m_display)
        readEvents();  // the round trips may have queued key events
    return altGr;
}

void X11KeyEventSource::readEvents()
{
    Display* display = m_display.get();
    if (!display)
        return;
    while (!m_display.isDead() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_xiOpcode)
            continue;
        if (cookie->evtype != XI_RawKeyPress && cookie->evtype != XI_RawKeyRelease)
            continue;
        if (!XGetEventData(display, cookie))
            continue;
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        const int keycode = raw->detail;
        const bool pressed = cookie->evtype == XI_RawKeyPress;
        const int source = raw->sourceid;
        XFreeEventData(display, cookie);
        handleRawKey(keycode, pressed, originOf(source));
    }
    if (m_display.isDead()) {
        // The server is gone: no more events, no key can still be held.
        if (m_notifier)
            m_notifier->setEnabled(false);
        stopRepeat();
        m_down.reset();
    }
}

KeyEventSource::Origin X11KeyEventSource::originOf(int deviceId)
{
    // XTest's devices (one per master, "... XTEST keyboard") carry every
    // synthetic key: ours, and those of remote-desktop servers and tools.
    auto it = m_xtestDevices.constFind(deviceId);
    if (it == m_xtestDevices.constEnd()) {
        Display* display = m_display.get();
        bool xtest = false;
        bool known = false;
        m_display.trapErrors([&] {
            int count = 0;
            XIDeviceInfo* info = XIQueryDevice(display, deviceId, &count);
            if (info && count > 0) {
                known = true;
                xtest = QByteArray(info[0].name).contains("XTEST");
            }
            if (info)
                XIFreeDeviceInfo(info);
        });
        if (!known)
            return Origin::unknown;
        it = m_xtestDevices.insert(deviceId, xtest);
    }
    return it.value() ? Origin::synthetic : Origin::keyboard;
}

void X11KeyEventSource::handleRawKey(int keycode, bool pressed, Origin origin)
{
    if (keycode < kEvdevOffset || keycode > 255)
        return;
    const bool wasDown = m_down.test(keycode);
    m_down.set(keycode, pressed);
    if (pressed) {
        if (m_repeats.test(keycode) && m_repeatTimer) {
            m_repeatingKeycode = keycode;
            m_repeatTimer->start(std::chrono::milliseconds(m_repeatDelayMs));
        }
    } else if (keycode == m_repeatingKeycode) {
        stopRepeat();
    }
    deliver({keycode - kEvdevOffset, pressed, pressed && wasDown, origin});
}

void X11KeyEventSource::repeatTick()
{
    const int keycode = m_repeatingKeycode;
    if (keycode == 0 || !m_down.test(keycode))
        return;
    // A release missed while the selection was gone must not repeat the key
    // forever: ask the server whether it is still down.
    bool stillDown = false;
    Display* display = m_display.get();
    m_display.trapErrors([&] {
        char keys[32] = {};
        XQueryKeymap(display, keys);
        stillDown = keys[keycode / 8] & (1 << (keycode % 8));
    });
    if (!stillDown) {
        m_down.reset(keycode);
        stopRepeat();
        return;
    }
    m_repeatTimer->start(std::chrono::milliseconds(m_repeatIntervalMs));
    deliver({keycode - kEvdevOffset, true, true});
    // The round trips above may have queued events the notifier won't see.
    readEvents();
}

void X11KeyEventSource::stopRepeat()
{
    m_repeatingKeycode = 0;
    if (m_repeatTimer)
        m_repeatTimer->stop();
}

void X11KeyEventSource::refreshKeyboardControls()
{
    Display* display = m_display.get();
    std::bitset<256> repeats;
    m_display.trapErrors([&] {
        XKeyboardState state;
        XGetKeyboardControl(display, &state);
        if (state.global_auto_repeat == AutoRepeatModeOn) {
            for (int code = kEvdevOffset; code < 256; ++code) {
                if (state.auto_repeats[code / 8] & (1 << (code % 8)))
                    repeats.set(code);
            }
        }
        // The server never repeats modifier keys.
        if (XModifierKeymap* map = XGetModifierMapping(display)) {
            for (int i = 0; i < 8 * map->max_keypermod; ++i) {
                if (map->modifiermap[i] != 0)
                    repeats.reset(map->modifiermap[i]);
            }
            XFreeModifiermap(map);
        }
        unsigned int delay = 0, interval = 0;
        if (XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &delay, &interval) && delay > 0 && interval > 0) {
            m_repeatDelayMs = int(delay);
            m_repeatIntervalMs = int(interval);
        }
    });
    m_repeats = repeats;
}

}  // namespace x11
}  // namespace sayvane
