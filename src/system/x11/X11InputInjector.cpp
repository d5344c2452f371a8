#include "system/x11/X11InputInjector.h"

#include <QList>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <unistd.h>

namespace sayvane::x11 {

namespace {

// The window named by _NET_SUPPORTING_WM_CHECK on the root window, which
// some window managers focus when no client has the focus.
Window wmCheckWindow(Display* display)
{
    const Atom property = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (property == None)
        return None;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    Window result = None;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &remaining, &data)
            == Success
        && data) {
        if (type == XA_WINDOW && format == 32 && count == 1)
            result = *reinterpret_cast<Window*>(data);
        XFree(data);
    }
    return result;
}

// The _NET_WM_PID of a window, 0 when it has none.
unsigned long windowPid(Display* display, Window window)
{
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    if (property == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    unsigned long pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                           &data)
            == Success
        && data) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = *reinterpret_cast<unsigned long*>(data);
        XFree(data);
    }
    return pid;
}

// Whether a window names this process: its _NET_WM_PID, on this machine
// (WM_CLIENT_MACHINE, where it says).
bool isOwnWindow(Display* display, Window window)
{
    if (windowPid(display, window) != static_cast<unsigned long>(::getpid()))
        return false;
    XTextProperty machine{};
    if (!XGetWMClientMachine(display, window, &machine) || !machine.value)
        return true;
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const bool same = QByteArray(reinterpret_cast<const char*>(machine.value), int(machine.nitems)) == host;
    XFree(machine.value);
    return same;
}

}  // namespace

X11InputInjector::X11InputInjector(QByteArray displayName) : m_display(std::move(displayName)) {}

bool X11InputInjector::ensureOpen()
{
    if (m_display.isOpen() && !m_display.isDead())
        return true;
    if (!m_display.open())
        return false;
    m_hasXTest = hasXTest(m_display.get());
    return true;
}

InputInjector::Focus X11InputInjector::focusedWindow()
{
    Focus focus;
    if (!ensureOpen())
        return focus;
    Display* display = m_display.get();
    const Window root = DefaultRootWindow(display);
    m_display.trapErrors([&] {
        Window window = None;
        int revert = 0;
        XGetInputFocus(display, &window, &revert);
        if (window == None || window == PointerRoot || window == root || window == wmCheckWindow(display))
            return;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
            return;
        focus.exists = true;
        focus.window = QString::number(window, 16);
        // Walk up to the first window that names its class; the windows on
        // the way may say they are ours.
        for (Window current = window; current != None && current != root;) {
            focus.isOurs = focus.isOurs || isOwnWindow(display, current);
            XClassHint hint{nullptr, nullptr};
            if (XGetClassHint(display, current, &hint)) {
                const QString instance = QString::fromLocal8Bit(hint.res_name);
                const QString className = QString::fromLocal8Bit(hint.res_class);
                XFree(hint.res_name);
                XFree(hint.res_class);
                focus.windowClass = instance + QLatin1Char('/') + className;
                focus.pasteChord = pasteChordFor(instance, className);
                break;
            }
            Window rootReturn = None, parent = None;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, current, &rootReturn, &parent, &children, &count))
                break;
            if (children)
                XFree(children);
            current = parent;
        }
    });
    return focus;
}

bool X11InputInjector::anyModifierHeld() { return modifierHeldBesides(0); }

bool X11InputInjector::otherModifierHeld(int evdevCode)
{
    // X11 key codes are the evdev codes shifted by 8.
    return modifierHeldBesides(evdevCode + 8);
}

bool X11InputInjector::modifierHeldBesides(int keycode)
{
    if (!ensureOpen())
        return false;
    Display* display = m_display.get();
    bool held = false;
    m_display.trapErrors([&] {
        char keys[32] = {};
        XQueryKeymap(display, keys);
        XModifierKeymap* map = XGetModifierMapping(display);
        if (!map)
            return;
        for (int i = 0; i < 8 * map->max_keypermod; ++i) {
            const KeyCode code = map->modifiermap[i];
            if (code != 0 && code != keycode && (keys[code / 8] & (1 << (code % 8))))
                held = true;
        }
        XFreeModifiermap(map);
    });
    return held;
}

void X11InputInjector::sendChord(Chord chord)
{
    if (!ensureOpen() || !m_hasXTest)
        return;
    Display* display = m_display.get();
    m_display.trapErrors([&] {
        // The modifiers, then the key; released in reverse order.
        QList<KeyCode> keys;
        if (chord != Chord::shiftInsert)
            keys << XKeysymToKeycode(display, XK_Control_L);
        if (chord != Chord::ctrlV)
            keys << XKeysymToKeycode(display, XK_Shift_L);
        if (chord == Chord::shiftInsert) {
            keys << XKeysymToKeycode(display, XK_Insert);
        } else {
            KeyCode v = XKeysymToKeycode(display, XK_v);
            keys << (v != 0 ? v : XKeysymToKeycode(display, XK_V));
        }
        if (keys.contains(KeyCode(0)))
            return;
        for (KeyCode key : keys)
            XTestFakeKeyEvent(display, key, True, CurrentTime);
        for (auto it = keys.crbegin(); it != keys.crend(); ++it)
            XTestFakeKeyEvent(display, *it, False, CurrentTime);
    });
}

}  // namespace sayvane::x11
