#include "system/x11/X11KeyEventSource.h"

#include "core/Clock.h"

#include <QSocketNotifier>

#include <algorithm>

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
    // A grabbed key the server repeats comes as presses alone, so that a
    // release is always the key's.
    m_display.trapErrors([&] { XkbSetDetectableAutoRepeat(m_display.get(), True, nullptr); });
    applyGrabs();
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
    m_buttonsDown.clear();
    m_xtestDevices.clear();
    // The server drops a closed connection's grabs.
    m_grabbed.clear();
}

bool X11KeyEventSource::select()
{
    Display* display = m_display.get();
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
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
    applyGrabs();
    return isHealthy();
}

QList<KeyBinding> X11KeyEventSource::grab(const QList<KeyBinding>& bindings)
{
    m_wanted.clear();
    for (const KeyBinding& binding : bindings)
        if (!binding.isModifierAlone())
            m_wanted << binding;
    if (!m_display.isOpen() || m_display.isDead())
        return {};
    QList<KeyBinding> taken = applyGrabs();
    readEvents();  // the round trips may have queued events
    return taken;
}

QList<KeyBinding> X11KeyEventSource::applyGrabs()
{
    for (const KeyBinding& binding : std::as_const(m_grabbed))
        grabBinding(binding, false);
    m_grabbed.clear();
    QList<KeyBinding> taken;
    for (const KeyBinding& binding : std::as_const(m_wanted)) {
        if (grabBinding(binding, true)) {
            m_grabbed << binding;
        } else {
            // What we did get of it goes back: half a grab only confuses.
            grabBinding(binding, false);
            taken << binding;
        }
    }
    return taken;
}

bool X11KeyEventSource::grabBinding(const KeyBinding& binding, bool grab)
{
    Display* display = m_display.get();
    const Window root = DefaultRootWindow(display);
    const int button = binding.isButton() ? KeyBinding::xButtonOf(binding.code) : 0;
    if (binding.isButton() ? button == 0 : !canSee(binding.code))
        return false;
    return m_display.trapErrors([&] {
        const auto modifierMask = [&](KeySym symbol) { return XkbKeysymToModifiers(display, symbol); };
        unsigned int modifiers = 0;
        if (binding.modifiers & KeyBinding::ctrl)
            modifiers |= ControlMask;
        if (binding.modifiers & KeyBinding::shift)
            modifiers |= ShiftMask;
        if (binding.modifiers & KeyBinding::alt)
            modifiers |= modifierMask(XK_Alt_L) ? modifierMask(XK_Alt_L) : Mod1Mask;
        if (binding.modifiers & KeyBinding::super)
            modifiers |= modifierMask(XK_Super_L) ? modifierMask(XK_Super_L) : Mod4Mask;
        // The lock keys' states must not matter: every combination of them.
        const unsigned int locks[] = {LockMask, modifierMask(XK_Num_Lock), modifierMask(XK_Scroll_Lock)};
        QList<unsigned int> variants{0};
        for (unsigned int lock : locks) {
            if (lock == 0 || (modifiers & lock))
                continue;
            for (qsizetype i = 0, n = variants.size(); i < n; ++i)
                if (!variants.contains(variants[i] | lock))
                    variants << (variants[i] | lock);
        }
        for (unsigned int variant : std::as_const(variants)) {
            const unsigned int mask = modifiers | variant;
            if (button != 0 && grab)
                XGrabButton(display, unsigned(button), mask, root, False, ButtonPressMask | ButtonReleaseMask,
                            GrabModeAsync, GrabModeAsync, None, None);
            else if (button != 0)
                XUngrabButton(display, unsigned(button), mask, root);
            else if (grab)
                XGrabKey(display, binding.code + kEvdevOffset, mask, root, False, GrabModeAsync, GrabModeAsync);
            else
                XUngrabKey(display, binding.code + kEvdevOffset, mask, root);
        }
    });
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
        if (event.type == KeyPress || event.type == KeyRelease || event.type == ButtonPress
            || event.type == ButtonRelease) {
            handleGrabbedEvent(event);
            continue;
        }
        if (cookie->type != GenericEvent || cookie->extension != m_xiOpcode)
            continue;
        const bool key = cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease;
        const bool button = cookie->evtype == XI_RawButtonPress || cookie->evtype == XI_RawButtonRelease;
        if ((!key && !button) || !XGetEventData(display, cookie))
            continue;
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        const int detail = raw->detail;
        const bool pressed = cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawButtonPress;
        const int source = raw->sourceid;
        XFreeEventData(display, cookie);
        if (key)
            handleRawKey(detail, pressed, originOf(source));
        else
            handleRawButton(detail, pressed, originOf(source));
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
    // XTest's devices carry every synthetic key: ours, and those of
    // remote-desktop servers and tools.
    auto it = m_xtestDevices.constFind(deviceId);
    if (it == m_xtestDevices.constEnd()) {
        const std::optional<bool> xtest = isXTestDevice(m_display, deviceId);
        if (!xtest)
            return Origin::unknown;
        it = m_xtestDevices.insert(deviceId, *xtest);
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

void X11KeyEventSource::handleGrabbedEvent(const XEvent& event)
{
    // While one of our grabs is active the server sends the keyboard's (or
    // the pointer's) events to us as core events, and no raw ones: taken
    // like raw events, once each (what raw events also bring is already
    // known by then).
    if (event.type == KeyPress || event.type == KeyRelease) {
        const int keycode = int(event.xkey.keycode);
        const bool pressed = event.type == KeyPress;
        if (keycode >= kEvdevOffset && keycode <= 255 && m_down.test(keycode) != pressed)
            handleRawKey(keycode, pressed);
        return;
    }
    const int button = int(event.xbutton.button);
    const bool pressed = event.type == ButtonPress;
    if (m_buttonsDown.contains(button) != pressed)
        handleRawButton(button, pressed, Origin::unknown);
}

void X11KeyEventSource::handleRawButton(int button, bool pressed, Origin origin)
{
    m_buttonsDown.remove(button);
    if (pressed)
        m_buttonsDown.insert(button);
    // Only the buttons of bindings: clicks are no keys to any rule.
    const int code = KeyBinding::codeOfXButton(button);
    const bool bound = std::any_of(m_wanted.cbegin(), m_wanted.cend(),
                                   [code](const KeyBinding& binding) { return binding.code == code; });
    if (code < 0 || !bound)
        return;
    deliver({code, pressed, false, origin});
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
