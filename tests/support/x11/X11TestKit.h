#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

typedef struct _XDisplay Display;

namespace sayvane::test {

// Real key events, pointer clicks and wheel turns through XTest on a connection of its
// own (the display in $DISPLAY, or the one named), keys injected by X key
// code (evdev code + 8).
class FakeKeyboard {
public:
    explicit FakeKeyboard(const QByteArray& displayName = QByteArray());
    ~FakeKeyboard();
    bool isOpen() const { return m_display != nullptr; }

    void press(int keycode);
    void release(int keycode);
    void tap(int keycode)
    {
        press(keycode);
        release(keycode);
    }

    enum class FocusTarget { none, pointerRoot, root, wmCheckWindow };
    void setFocus(FocusTarget target);
    void setFocus(unsigned long window);
    unsigned long focusedWindow();
    // Key codes currently down on the server (XQueryKeymap).
    bool isDown(int keycode);
    // Every key code's symbols, as a client reads them now.
    QList<unsigned long> keyboardMapping();
    // The keyboard's auto-repeat delay and interval in milliseconds.
    void repeatRate(int* delayMs, int* intervalMs);
    // `window` when the focus is on it or inside it, otherwise the focused
    // window itself.
    unsigned long focusedWindowWithin(unsigned long window);
    // The window is mapped and all its ancestors are.
    bool isViewable(unsigned long window);
    // A left click of the pointer at a point of the screen.
    void click(int x, int y);
    // Turns the mouse wheel over a point of the screen: `notches` towards
    // the user (positive, scrolling down) or away (negative).
    void wheel(int x, int y, int notches);
    // A mouse button (X's number: 2 middle, 8 and 9 the side buttons) goes
    // down or up where the pointer is; movePointer() puts it on a point.
    void pressButton(int button);
    void releaseButton(int button);
    void movePointer(int x, int y);
    // Moves the pointer over the middle of a window.
    void pointAt(unsigned long window);
    // Turns CapsLock or NumLock on or off (XKB's locked modifiers).
    void setLocks(bool capsLock, bool numLock);
    // Grabs a key with exactly these X modifier bits on the root window, as
    // another program's shortcut would; kept until ungrabKey() or the end.
    bool grabKey(int keycode, unsigned int modifiers);
    void ungrabKey(int keycode, unsigned int modifiers);
    // Presses and releases the key of each character (letters and digits).
    void type(const char* text);

    static constexpr int kRightAlt = 108, kLeftAlt = 64, kRightCtrl = 105, kLeftCtrl = 37, kRightSuper = 134,
                         kLeftSuper = 133, kEscape = 9, kA = 38, kSpace = 65, kF13 = 191, kLeftShift = 50;
    static constexpr unsigned int kControlMask = 1u << 2, kShiftMask = 1u << 0;

private:
    void sync();
    Display* m_display = nullptr;
};

// A helper program from tests/support read line by line.
class HelperProcess {
public:
    HelperProcess() = default;
    ~HelperProcess();

    bool start(const QString& program, const QStringList& arguments = {});
    void stop();
    // Spins the event loop until a line starting with `prefix` arrives after
    // line index `from` (default: any so far). Returns that line or empty.
    QString waitForLine(const QString& prefix, int timeoutMs = 5000, int from = 0);
    QStringList lines() const { return m_lines; }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
};

// The text field program: a focused Qt line edit in its own process.
class TextField : public HelperProcess {
public:
    // Starts it (with `arguments`, such as "--app-id NAME" for its window
    // class) and waits until it holds the keyboard focus.
    bool open(const QStringList& arguments = {});
    // The field's text as last reported.
    QString text() const;
    bool waitForText(const QString& expected, int timeoutMs = 5000);
    // KEY lines seen for `keycode` ("down", "up", "repeat").
    QStringList keyEvents(int keycode) const;
    // BUTTON lines seen for X's button number `button` ("down", "up").
    QStringList buttonEvents(int button) const;
    // The key presses with Ctrl, Alt or Meta held it got, as Qt names
    // them ("Ctrl+V", "Ctrl+Shift+V").
    QStringList shortcuts() const;
    unsigned long window() const { return m_window; }

private:
    unsigned long m_window = 0;
};

// Formats as a plain X client sees them: target name and bytes, in order.
using SelectionData = QList<QPair<QByteArray, QByteArray>>;

// A plain Xlib owner of the clipboard or PRIMARY (sayvane-x11-selection own),
// serving each target typed as itself; `silent` lists the targets but never
// sends their data. Runs until stopped.
class SelectionOwner : public HelperProcess {
public:
    bool own(const SelectionData& formats, bool primary = false, bool silent = false);

private:
    // The data goes through files, so any bytes can be served.
    QTemporaryDir m_files;
};

// What a plain X client reads from the selection now, every format but the
// bookkeeping ones (sayvane-x11-selection read).
SelectionData readSelection(bool primary = false);
// Only the list of targets, as a program deciding what to paste asks for.
QList<QByteArray> readTargets(bool primary = false);

// A window of another program that pastes the way applications do
// (sayvane-x11-selection paste-target): on Ctrl+V it reads the clipboard, on
// Shift+Insert PRIMARY, after being busy for `delayMs`.
class PasteTarget : public HelperProcess {
public:
    // Starts it and waits until it has the keyboard focus.
    bool open(int delayMs = 0);
    // What it has pasted so far, in order.
    QStringList pasted() const;

private:
    unsigned long m_window = 0;
};

// An X server of a test's own (Xvfb), for what must not touch the shared
// display: killing the server, leaving out extensions.
class PrivateXServer {
public:
    ~PrivateXServer();
    bool start(const QStringList& extraArguments = {});
    void kill();
    QByteArray name() const { return m_name; }

private:
    QProcess m_process;
    QByteArray m_name;
};

// Runs a program to its end; its exit code, or -1 when it did not run.
int runProgram(const QString& program, const QStringList& arguments, int timeoutMs = 10000);

}  // namespace sayvane::test
