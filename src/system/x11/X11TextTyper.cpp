#include "system/x11/X11TextTyper.h"

#include "config/Log.h"
#include "core/Clock.h"

#include <QSet>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace sayvane::x11 {

namespace {

// The key symbol of a character: Latin-1 symbols are the code point, the
// rest of Unicode is 0x01000000 plus the code point.
KeySym keysymOf(unsigned int codePoint)
{
    if (codePoint == '\n')
        return XK_Return;
    if (codePoint == '\t')
        return XK_Tab;
    if ((codePoint >= 0x20 && codePoint <= 0x7e) || (codePoint >= 0xa0 && codePoint <= 0xff))
        return codePoint;
    return 0x01000000 + codePoint;
}

}  // namespace

X11TextTyper::X11TextTyper(Clock& clock, QByteArray displayName)
    : m_clock(clock), m_display(std::move(displayName)), m_timer(clock.createTimer()),
      m_restoreTimer(clock.createTimer())
{
    m_timer->setCallback([this] { tick(); });
    m_restoreTimer->setSingleShot(true);
    m_restoreTimer->setCallback([this] { restoreSpares(); });
}

X11TextTyper::~X11TextTyper() { restoreSpares(); }

BackendInfo X11TextTyper::backendInfo() const { return {QStringLiteral("x11"), {}}; }

bool X11TextTyper::ensureOpen()
{
    if (m_display.isOpen() && !m_display.isDead())
        return true;
    if (!m_display.open())
        return false;
    m_hasXTest = hasXTest(m_display.get());
    m_hasXInput2 = hasXInput2(m_display.get(), &m_xiOpcode);
    m_xtestDevices.clear();
    return true;
}

void X11TextTyper::readMapping()
{
    // Spare keys still holding the last typing's characters stay as they
    // are (a client may not have read them yet) and count as spare.
    m_restoreTimer->stop();
    QSet<unsigned char> ours;
    for (const unsigned char code : std::as_const(m_onSpare))
        ours.insert(code);
    Display* display = m_display.get();
    m_keys.clear();
    m_spares.clear();
    m_nextSpare = 0;
    int low = 0, high = 0;
    XDisplayKeycodes(display, &low, &high);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display, KeyCode(low), high - low + 1, &perCode);
    if (!map)
        return;
    m_symsPerCode = perCode;
    for (int code = low; code <= high; ++code) {
        const KeySym* syms = map + (code - low) * perCode;
        if (ours.contains(static_cast<unsigned char>(code))) {
            m_spares.append(static_cast<unsigned char>(code));
            continue;
        }
        bool empty = true;
        for (int level = 0; level < perCode; ++level)
            empty = empty && syms[level] == NoSymbol;
        if (empty) {
            m_spares.append(static_cast<unsigned char>(code));
            continue;
        }
        for (int level = 0; level < std::min(perCode, 2); ++level) {
            if (syms[level] != NoSymbol && !m_keys.contains(syms[level]))
                m_keys.insert(syms[level], Key{static_cast<unsigned char>(code), level == 1});
        }
    }
    XFree(map);
    m_shift = static_cast<unsigned char>(XKeysymToKeycode(display, XK_Shift_L));
}

bool X11TextTyper::anyKeyDown()
{
    char keys[32] = {};
    XQueryKeymap(m_display.get(), keys);
    for (char byte : keys)
        if (byte != 0)
            return true;
    return false;
}

unsigned long X11TextTyper::focus()
{
    Window window = None;
    int revert = 0;
    XGetInputFocus(m_display.get(), &window, &revert);
    return window;
}

void X11TextTyper::watch()
{
    Display* display = m_display.get();
    m_keyPressedSeen = false;
    m_focusLeftSeen = false;
    m_ownPresses.clear();
    m_watched = 0;
    // None and PointerRoot are no window to watch: only the poll tells a
    // change there.
    if (m_focus != None && m_focus != PointerRoot) {
        const Window window = m_focus;
        if (m_display.trapErrors([&] { XSelectInput(display, window, FocusChangeMask); }))
            m_watched = m_focus;
    }
    if (m_hasXInput2) {
        unsigned char bits[XIMaskLen(XI_RawKeyPress)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XIEventMask mask{XIAllMasterDevices, int(sizeof(bits)), bits};
        if (!m_display.trapErrors([&] { XISelectEvents(display, DefaultRootWindow(display), &mask, 1); }))
            m_hasXInput2 = false;
    }
    // From the replies of these on, every change comes as an event; the
    // next look at the focus is after them.
}

void X11TextTyper::unwatch()
{
    if (!m_display.isOpen() || m_display.isDead())
        return;
    Display* display = m_display.get();
    m_display.trapErrors([&] {
        if (m_watched)
            XSelectInput(display, m_watched, NoEventMask);
        if (m_hasXInput2) {
            unsigned char bits[XIMaskLen(XI_RawKeyPress)] = {};
            XIEventMask mask{XIAllMasterDevices, int(sizeof(bits)), bits};
            XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        }
        XSync(display, False);
    });
    m_watched = 0;
    // Nothing reads this connection between typings: what came is dropped.
    readEvents();
    m_ownPresses.clear();
}

bool X11TextTyper::isXTestDevice(int deviceId)
{
    auto it = m_xtestDevices.constFind(deviceId);
    if (it != m_xtestDevices.cend())
        return *it;
    const std::optional<bool> xtest = x11::isXTestDevice(m_display, deviceId);
    if (xtest)
        m_xtestDevices.insert(deviceId, *xtest);
    return xtest.value_or(false);
}

void X11TextTyper::readEvents()
{
    Display* display = m_display.get();
    while (!m_display.isDead() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == FocusOut) {
            // The focus went elsewhere, even if it is back by now. A grab
            // (a menu, a shortcut) does not move it; the pointer's window
            // is no longer the focus.
            const XFocusChangeEvent& change = event.xfocus;
            if (m_watched && change.window == m_watched
                && (change.mode == NotifyNormal || change.mode == NotifyWhileGrabbed) && change.detail != NotifyPointer)
                m_focusLeftSeen = true;
            continue;
        }
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_xiOpcode || cookie->evtype != XI_RawKeyPress)
            continue;
        if (!XGetEventData(display, cookie))
            continue;
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        const int keycode = raw->detail;
        const int source = raw->sourceid;
        XFreeEventData(display, cookie);
        // Ours come back through XTest's device in the order they were
        // sent; any other press is the user's (or another program's).
        auto own = m_ownPresses.find(keycode);
        if (own != m_ownPresses.end() && *own > 0 && isXTestDevice(source)) {
            if (--*own == 0)
                m_ownPresses.erase(own);
            continue;
        }
        m_keyPressedSeen = true;
    }
}

void X11TextTyper::type(const QString& text, Done done)
{
    if (m_running && m_done) {
        // One typing at a time: the newer one is refused.
        done(Result{Result::End::failed, 0, text.size()});
        return;
    }
    m_codePoints.clear();
    for (const char32_t codePoint : text.toUcs4())
        m_codePoints.append(static_cast<unsigned int>(codePoint));
    m_next = 0;
    m_done = std::move(done);
    if (!ensureOpen() || !m_hasXTest) {
        end(Result::End::failed);
        return;
    }
    m_running = true;
    m_started = false;
    m_releaseDeadline = m_clock.monotonicMs() + kReleaseWaitMs;
    m_display.trapErrors([&] { readMapping(); });
    m_timer->start(std::chrono::milliseconds(kTickMs));
    tick();
}

void X11TextTyper::tick()
{
    if (!m_running)
        return;
    if (m_display.isDead()) {
        end(Result::End::failed);
        return;
    }
    if (!m_started) {
        // A key still held (the dictation key, a modifier) is waited for.
        if (anyKeyDown() && m_clock.monotonicMs() < m_releaseDeadline)
            return;
        m_started = true;
        m_focus = focus();
        watch();
    }
    readEvents();
    // Between the characters: a key pressed by the user, or another window
    // focused, ends it.
    if (m_keyPressedSeen || anyKeyDown()) {
        end(Result::End::keyPressed);
        return;
    }
    if (m_focusLeftSeen || focus() != m_focus) {
        end(Result::End::focusMoved);
        return;
    }
    for (int i = 0; i < kCharsPerTick && m_next < m_codePoints.size(); ++i) {
        bool typed = false;
        m_display.trapErrors([&] { typed = typeOne(m_codePoints[m_next]); });
        if (!typed) {
            end(Result::End::failed);
            return;
        }
        ++m_next;
    }
    XSync(m_display.get(), False);
    if (m_next >= m_codePoints.size())
        end(Result::End::finished);
}

bool X11TextTyper::typeOne(unsigned int codePoint)
{
    Display* display = m_display.get();
    const KeySym sym = keysymOf(codePoint);
    Key key;
    if (const auto found = m_keys.constFind(sym); found != m_keys.cend()) {
        key = *found;
    } else if (const auto spare = m_onSpare.constFind(sym); spare != m_onSpare.cend()) {
        key.code = *spare;
    } else {
        if (m_spares.isEmpty() || m_symsPerCode <= 0)
            return false;
        // The next spare key in turn; what it held before has been typed
        // already, so taking it over is safe in the order of events.
        const unsigned char code = m_spares[m_nextSpare];
        m_nextSpare = (m_nextSpare + 1) % m_spares.size();
        for (auto it = m_onSpare.begin(); it != m_onSpare.end();) {
            if (*it == code)
                it = m_onSpare.erase(it);
            else
                ++it;
        }
        QList<KeySym> syms(m_symsPerCode, sym);
        XChangeKeyboardMapping(display, code, m_symsPerCode, syms.data(), 1);
        XSync(display, False);
        m_onSpare.insert(sym, code);
        key.code = code;
    }
    if (m_hasXInput2) {
        if (key.shift && m_shift)
            ++m_ownPresses[m_shift];
        ++m_ownPresses[key.code];
    }
    if (key.shift && m_shift)
        XTestFakeKeyEvent(display, m_shift, True, CurrentTime);
    XTestFakeKeyEvent(display, key.code, True, CurrentTime);
    XTestFakeKeyEvent(display, key.code, False, CurrentTime);
    if (key.shift && m_shift)
        XTestFakeKeyEvent(display, m_shift, False, CurrentTime);
    return true;
}

void X11TextTyper::restoreSpares()
{
    if (m_onSpare.isEmpty() || !m_display.isOpen() || m_display.isDead())
        return;
    Display* display = m_display.get();
    m_display.trapErrors([&] {
        XSync(display, False);
        QList<KeySym> none(m_symsPerCode, NoSymbol);
        for (const unsigned char code : std::as_const(m_onSpare))
            XChangeKeyboardMapping(display, code, m_symsPerCode, none.data(), 1);
        XSync(display, False);
    });
    m_onSpare.clear();
}

void X11TextTyper::end(Result::End how)
{
    m_timer->stop();
    if (std::exchange(m_started, false))
        unwatch();
    if (!m_onSpare.isEmpty())
        m_restoreTimer->start(std::chrono::milliseconds(kRestoreDelayMs));
    m_running = false;
    const Result result{how, m_next, m_codePoints.size()};
    if (how != Result::End::finished)
        Log::log(
            QStringLiteral("insert: typing stopped after %1 of %2 characters").arg(m_next).arg(m_codePoints.size()));
    if (Done done = std::exchange(m_done, {}))
        done(result);
}

}  // namespace sayvane::x11
