#include "support/x11/X11TestKit.h"

#include "support/TestHome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace sayvane::test {

FakeKeyboard::FakeKeyboard(const QByteArray& displayName)
{
    m_display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
}

FakeKeyboard::~FakeKeyboard()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void FakeKeyboard::sync() { XSync(m_display, False); }

void FakeKeyboard::press(int keycode)
{
    XTestFakeKeyEvent(m_display, keycode, True, CurrentTime);
    sync();
}

void FakeKeyboard::release(int keycode)
{
    XTestFakeKeyEvent(m_display, keycode, False, CurrentTime);
    sync();
}

void FakeKeyboard::setFocus(FocusTarget target)
{
    Window window = None;
    switch (target) {
    case FocusTarget::none:
        window = None;
        break;
    case FocusTarget::pointerRoot:
        window = PointerRoot;
        break;
    case FocusTarget::root:
        window = DefaultRootWindow(m_display);
        break;
    case FocusTarget::wmCheckWindow: {
        const Atom property = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type;
        int format;
        unsigned long count, remaining;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), property, 0, 1, False, XA_WINDOW, &type,
                               &format, &count, &remaining, &data)
                == Success
            && data) {
            if (count == 1)
                window = *reinterpret_cast<Window*>(data);
            XFree(data);
        }
        break;
    }
    }
    XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    sync();
}

void FakeKeyboard::setFocus(unsigned long window)
{
    XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    sync();
}

unsigned long FakeKeyboard::focusedWindow()
{
    Window window = None;
    int revert = 0;
    XGetInputFocus(m_display, &window, &revert);
    return window;
}

bool FakeKeyboard::isDown(int keycode)
{
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    return keys[keycode / 8] & (1 << (keycode % 8));
}

QList<unsigned long> FakeKeyboard::keyboardMapping()
{
    QList<unsigned long> all;
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(m_display, &low, &high);
    KeySym* map = XGetKeyboardMapping(m_display, KeyCode(low), high - low + 1, &perCode);
    for (int i = 0; map && i < (high - low + 1) * perCode; ++i)
        all.append(map[i]);
    if (map)
        XFree(map);
    return all;
}

void FakeKeyboard::repeatRate(int* delayMs, int* intervalMs)
{
    unsigned int delay = 0, interval = 0;
    XkbGetAutoRepeatRate(m_display, XkbUseCoreKbd, &delay, &interval);
    *delayMs = int(delay);
    *intervalMs = int(interval);
}

unsigned long FakeKeyboard::focusedWindowWithin(unsigned long window)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    const Window root = DefaultRootWindow(m_display);
    for (Window w = focus; w != 0 && w != PointerRoot && w != root;) {
        if (w == window)
            return w;
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, w, &rootReturn, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        w = parent;
    }
    return focus;
}

bool FakeKeyboard::isViewable(unsigned long window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

void FakeKeyboard::click(int x, int y)
{
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XFlush(m_display);
}

void FakeKeyboard::pressButton(int button)
{
    XTestFakeButtonEvent(m_display, unsigned(button), True, CurrentTime);
    sync();
}

void FakeKeyboard::releaseButton(int button)
{
    XTestFakeButtonEvent(m_display, unsigned(button), False, CurrentTime);
    sync();
}

void FakeKeyboard::movePointer(int x, int y)
{
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    sync();
}

void FakeKeyboard::pointAt(unsigned long window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), attributes.width / 2, attributes.height / 2,
                          &x, &y, &child);
    movePointer(x, y);
}

void FakeKeyboard::setLocks(bool capsLock, bool numLock)
{
    const unsigned int numMask = XkbKeysymToModifiers(m_display, XK_Num_Lock);
    const unsigned int affect = LockMask | numMask;
    const unsigned int values = (capsLock ? LockMask : 0) | (numLock ? numMask : 0);
    XkbLockModifiers(m_display, XkbUseCoreKbd, affect, values);
    sync();
}

bool FakeKeyboard::grabKey(int keycode, unsigned int modifiers)
{
    static bool failed = false;
    failed = false;
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) {
        failed = true;
        return 0;
    });
    XGrabKey(m_display, keycode, modifiers, DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync);
    XSync(m_display, False);
    XSetErrorHandler(previous);
    return !failed;
}

void FakeKeyboard::ungrabKey(int keycode, unsigned int modifiers)
{
    XUngrabKey(m_display, keycode, modifiers, DefaultRootWindow(m_display));
    sync();
}

void FakeKeyboard::wheel(int x, int y, int notches)
{
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    // Buttons 4 and 5 are the wheel's two directions.
    const unsigned int button = notches < 0 ? 4 : 5;
    for (int i = 0; i < qAbs(notches); ++i) {
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    }
    XFlush(m_display);
}

void FakeKeyboard::type(const char* text)
{
    for (const char* c = text; *c; ++c) {
        const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(QByteArray(1, *c).constData()));
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    }
    XFlush(m_display);
}

HelperProcess::~HelperProcess() { stop(); }

bool HelperProcess::start(const QString& program, const QStringList& arguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
        m_buffer += m_process.readAllStandardOutput();
        int newline;
        while ((newline = m_buffer.indexOf('\n')) >= 0) {
            m_lines.append(QString::fromUtf8(m_buffer.left(newline)));
            m_buffer.remove(0, newline + 1);
        }
    });
    m_process.start(program, arguments);
    return m_process.waitForStarted(5000);
}

void HelperProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    m_process.terminate();
    if (!m_process.waitForFinished(2000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QString HelperProcess::waitForLine(const QString& prefix, int timeoutMs, int from)
{
    QString found;
    waitUntil(
        [&] {
            for (int i = from; i < m_lines.size(); ++i) {
                if (m_lines[i].startsWith(prefix)) {
                    found = m_lines[i];
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool TextField::open(const QStringList& arguments)
{
    if (!start(helperPath(QStringLiteral("sayvane-textfield")), arguments))
        return false;
    const QString window = waitForLine(QStringLiteral("WINDOW "));
    m_window = window.mid(7).toULong();
    if (waitForLine(QStringLiteral("FOCUS")).isEmpty())
        return false;
    // The window manager may hand the focus over a moment after the map.
    FakeKeyboard keyboard;
    return waitUntil([&] { return keyboard.focusedWindow() == m_window; }, 3000);
}

QString TextField::text() const
{
    const QStringList all = lines();
    for (int i = all.size() - 1; i >= 0; --i) {
        if (all[i].startsWith(QStringLiteral("TEXT ")))
            return QString::fromUtf8(QByteArray::fromBase64(all[i].mid(5).toLatin1()));
    }
    return QString();
}

bool TextField::waitForText(const QString& expected, int timeoutMs)
{
    return waitUntil([&] { return text() == expected; }, timeoutMs);
}

QStringList TextField::shortcuts() const
{
    QStringList found;
    for (const QString& line : lines()) {
        if (line.startsWith(QLatin1String("SHORTCUT ")))
            found.append(line.mid(9));
    }
    return found;
}

QStringList TextField::keyEvents(int keycode) const
{
    QStringList events;
    const QString prefix = QStringLiteral("KEY %1 ").arg(keycode);
    for (const QString& line : lines()) {
        if (line.startsWith(prefix))
            events.append(line.mid(prefix.size()));
    }
    return events;
}

QStringList TextField::buttonEvents(int button) const
{
    QStringList events;
    const QString prefix = QStringLiteral("BUTTON %1 ").arg(button);
    for (const QString& line : lines()) {
        if (line.startsWith(prefix))
            events.append(line.mid(prefix.size()));
    }
    return events;
}

bool SelectionOwner::own(const SelectionData& formats, bool primary, bool silent)
{
    QStringList arguments = {QStringLiteral("own")};
    if (primary)
        arguments << QStringLiteral("--primary");
    if (silent)
        arguments << QStringLiteral("--silent");
    int files = 0;
    for (const auto& [target, data] : formats) {
        const QString path = m_files.filePath(QStringLiteral("%1.bin").arg(++files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return false;
        arguments << QString::fromLatin1(target) << QLatin1Char('@') + path;
    }
    return start(helperPath(QStringLiteral("sayvane-x11-selection")), arguments)
        && !waitForLine(QStringLiteral("OWNED")).isEmpty();
}

namespace {

// The lines of `sayvane-x11-selection read`.
QList<QByteArray> readerLines(bool primary, bool targetsOnly)
{
    QProcess reader;
    QStringList arguments = {QStringLiteral("read")};
    if (primary)
        arguments << QStringLiteral("--primary");
    if (targetsOnly)
        arguments << QStringLiteral("--targets-only");
    reader.start(helperPath(QStringLiteral("sayvane-x11-selection")), arguments);
    if (!reader.waitForFinished(10000))
        return {};
    return reader.readAllStandardOutput().split('\n');
}

}  // namespace

QList<QByteArray> readTargets(bool primary)
{
    for (const QByteArray& line : readerLines(primary, true)) {
        if (line.startsWith("TARGETS"))
            return line.split(' ').mid(1);
    }
    return {};
}

SelectionData readSelection(bool primary)
{
    SelectionData formats;
    for (const QByteArray& line : readerLines(primary, false)) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 3 && words[0] == "DATA")
            formats.append({words[1], QByteArray::fromBase64(words[2])});
        else if (words.size() == 2 && words[0] == "DATA")
            formats.append({words[1], QByteArray()});
    }
    return formats;
}

bool PasteTarget::open(int delayMs)
{
    if (!start(helperPath(QStringLiteral("sayvane-x11-selection")),
               {QStringLiteral("paste-target"), QStringLiteral("--delay"), QString::number(delayMs)}))
        return false;
    m_window = waitForLine(QStringLiteral("WINDOW ")).mid(7).toULong();
    if (m_window == 0 || waitForLine(QStringLiteral("FOCUS")).isEmpty())
        return false;
    FakeKeyboard keyboard;
    return waitUntil([&] { return keyboard.focusedWindowWithin(m_window) == m_window; }, 3000);
}

QStringList PasteTarget::pasted() const
{
    QStringList texts;
    for (const QString& line : lines()) {
        if (line.startsWith(QStringLiteral("PASTED "))) {
            const QString data = line.section(QLatin1Char(' '), 2);
            texts << (data == QLatin1String("-") ? QString()
                                                 : QString::fromUtf8(QByteArray::fromBase64(data.toLatin1())));
        }
    }
    return texts;
}

PrivateXServer::~PrivateXServer() { kill(); }

bool PrivateXServer::start(const QStringList& extraArguments)
{
    // -displayfd 1: the server writes its display number to standard output
    // once it accepts connections.
    QStringList arguments = {QStringLiteral("-displayfd"), QStringLiteral("1"),          QStringLiteral("-screen"),
                             QStringLiteral("0"),          QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")};
    arguments += extraArguments;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("Xvfb"), arguments);
    if (!m_process.waitForStarted(5000))
        return false;
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    while (!output.contains('\n') && timer.elapsed() < 10000) {
        m_process.waitForReadyRead(200);
        output += m_process.readAllStandardOutput();
    }
    if (!output.contains('\n'))
        return false;
    m_name = ':' + output.trimmed();
    return true;
}

void PrivateXServer::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

int runProgram(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

}  // namespace sayvane::test
