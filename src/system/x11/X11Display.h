#pragma once

#include <QByteArray>

#include <optional>

typedef struct _XDisplay Display;

namespace sayvane::x11 {

// A private Xlib connection of our own (never Qt's), opened on the display
// named by `displayName` (empty: $DISPLAY). A connection that breaks is
// marked dead instead of ending the process, and every later call on it
// fails quietly.
class X11Display {
public:
    explicit X11Display(QByteArray displayName = QByteArray());
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool open();
    void close();
    Display* get() const { return m_display; }
    bool isOpen() const { return m_display != nullptr; }
    // The connection broke (server gone).
    bool isDead() const { return m_dead; }
    const QByteArray& displayName() const { return m_name; }

    // Runs `call` with X protocol errors caught instead of reported to the
    // process-wide handler; returns false when the call caused one.
    template <typename F>
    bool trapErrors(F&& call);

private:
    static void onIoError(Display* display, void* self);
    void beginTrap();
    bool endTrap();

    QByteArray m_name;
    Display* m_display = nullptr;
    bool m_dead = false;
};

template <typename F>
bool X11Display::trapErrors(F&& call)
{
    if (!m_display || m_dead)
        return false;
    beginTrap();
    call();
    return endTrap();
}

// Whether `display` offers XInput 2.0 or later (its major opcode in
// *opcode) and XTest.
bool hasXInput2(Display* display, int* opcode = nullptr);
bool hasXTest(Display* display);

// Whether the XInput 2 device `deviceId` on `display` is one of XTest's (one
// per master, "... XTEST keyboard"), which carry every synthetic key: ours,
// and those of remote-desktop servers and tools. Empty when the server does
// not know the device (or the connection is gone).
std::optional<bool> isXTestDevice(X11Display& display, int deviceId);

}  // namespace sayvane::x11
