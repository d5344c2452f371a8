#include "system/x11/X11Display.h"

#include <QSet>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace sayvane::x11 {

namespace {

// Errors caught while a trap is set. Xlib's error handler is process-wide;
// it is swapped only for the length of one trapped call on the main thread.
int g_trappedErrors = 0;
int (*g_previousHandler)(Display*, XErrorEvent*) = nullptr;

int countError(Display*, XErrorEvent*)
{
    ++g_trappedErrors;
    return 0;
}

// Xlib's I/O error handler is process-wide too, and the usual one (Xlib's
// or the toolkit's) ends the process. Ours returns for our own connections,
// so that their exit handler runs instead, and hands every other
// connection's error to the handler that was there before.
// Never destroyed: connections held by other static objects close after
// this file's statics are gone.
QSet<Display*>& ownDisplays()
{
    static auto* displays = new QSet<Display*>;
    return *displays;
}
int (*g_previousIoHandler)(Display*) = nullptr;
bool g_ioHandlerInstalled = false;

int ioErrorHandler(Display* display)
{
    if (ownDisplays().contains(display))
        return 0;
    return g_previousIoHandler ? g_previousIoHandler(display) : 0;
}

}  // namespace

X11Display::X11Display(QByteArray displayName) : m_name(std::move(displayName)) {}

X11Display::~X11Display() { close(); }

bool X11Display::open()
{
    close();
    m_dead = false;
    m_display = XOpenDisplay(m_name.isEmpty() ? nullptr : m_name.constData());
    if (!m_display)
        return false;
    XSetIOErrorExitHandler(m_display, &X11Display::onIoError, this);
    if (!g_ioHandlerInstalled) {
        g_previousIoHandler = XSetIOErrorHandler(ioErrorHandler);
        g_ioHandlerInstalled = true;
    }
    ownDisplays().insert(m_display);
    return true;
}

void X11Display::close()
{
    if (!m_display)
        return;
    ownDisplays().remove(m_display);
    XCloseDisplay(m_display);
    m_display = nullptr;
}

void X11Display::onIoError(Display*, void* self)
{
    // Returning (instead of exiting) leaves the connection marked broken;
    // Xlib then fails every further request on it without blocking.
    static_cast<X11Display*>(self)->m_dead = true;
}

void X11Display::beginTrap()
{
    XSync(m_display, False);
    g_trappedErrors = 0;
    g_previousHandler = XSetErrorHandler(countError);
}

bool X11Display::endTrap()
{
    XSync(m_display, False);
    XSetErrorHandler(g_previousHandler);
    return g_trappedErrors == 0 && !m_dead;
}

bool hasXInput2(Display* display, int* opcode)
{
    int op = 0, event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &op, &event, &error))
        return false;
    int major = 2, minor = 0;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2)
        return false;
    if (opcode)
        *opcode = op;
    return true;
}

bool hasXTest(Display* display)
{
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(display, &event, &error, &major, &minor);
}

std::optional<bool> isXTestDevice(X11Display& display, int deviceId)
{
    Display* connection = display.get();
    std::optional<bool> xtest;
    display.trapErrors([&] {
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(connection, deviceId, &count);
        if (info && count > 0)
            xtest = QByteArray(info[0].name).contains("XTEST");
        if (info)
            XIFreeDeviceInfo(info);
    });
    return xtest;
}

}  // namespace sayvane::x11
