// A plain Xlib client (no toolkit) for tests of the clipboard, in three
// roles. Every line it prints is flushed at once.
//
//   sayvane-x11-selection own [--primary] [--silent] TARGET DATA [TARGET DATA ...]
//       Owns CLIPBOARD (or PRIMARY) and serves each TARGET with DATA (a text,
//       or @FILE for a file's bytes), typed as the target itself. With
//       --silent it lists its targets but never sends their data, like a
//       program that hangs. Prints "OWNED", then "REQUEST <target>" for each
//       request and "LOST" when another client takes the selection. Runs
//       until standard input closes.
//   sayvane-x11-selection paste-target [--delay MS]
//       A focusable window that pastes like an application: on Ctrl+V (or
//       Ctrl+Shift+V) it reads CLIPBOARD, on Shift+Insert PRIMARY, as
//       UTF8_STRING, after being busy for MS milliseconds. Prints
//       "WINDOW <id>", "FOCUS" when it has the focus, and
//       "PASTED <CLIPBOARD|PRIMARY> <base64 of the data, or ->".
//   sayvane-x11-selection read [--primary] [--targets-only]
//       Prints "TARGETS <names...>", then (unless --targets-only)
//       "DATA <target> <base64>" for each target but the bookkeeping ones
//       (INCR transfers included), and exits.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/select.h>
#include <unistd.h>

namespace {

void say(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string base64(const std::string& data)
{
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const unsigned n = (unsigned char)data[i] << 16 | (unsigned char)data[i + 1] << 8 | (unsigned char)data[i + 2];
        out += table[n >> 18];
        out += table[(n >> 12) & 63];
        out += table[(n >> 6) & 63];
        out += table[n & 63];
    }
    if (i + 1 == data.size()) {
        const unsigned n = (unsigned char)data[i] << 16;
        out += table[n >> 18];
        out += table[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        const unsigned n = (unsigned char)data[i] << 16 | (unsigned char)data[i + 1] << 8;
        out += table[n >> 18];
        out += table[(n >> 12) & 63];
        out += table[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string atomName(Display* display, Atom atom)
{
    char* name = XGetAtomName(display, atom);
    std::string result = name ? name : "";
    if (name)
        XFree(name);
    return result;
}

Window makeWindow(Display* display, bool visible)
{
    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask | KeyPressMask | FocusChangeMask | StructureNotifyMask;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    const Window window =
        XCreateWindow(display, root, 100, 100, visible ? 300 : 1, visible ? 100 : 1, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWEventMask | CWBackPixel, &attributes);
    XClassHint hint{const_cast<char*>("sayvane-x11-selection"), const_cast<char*>("SayvaneX11Selection")};
    XSetClassHint(display, window, &hint);
    XWMHints wmHints{};
    wmHints.flags = InputHint;
    wmHints.input = True;
    XSetWMHints(display, window, &wmHints);
    XStoreName(display, window, "sayvane-x11-selection");
    return window;
}

// ------------------------------------------------------------ own

struct Served {
    Atom target;
    std::string data;
};

int own(Display* display, int argc, char** argv)
{
    bool primary = false, silent = false;
    int i = 0;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--primary") == 0)
            primary = true;
        else if (std::strcmp(argv[i], "--silent") == 0)
            silent = true;
    }
    std::vector<Served> served;
    for (; i + 1 < argc; i += 2) {
        std::string data = argv[i + 1];
        if (!data.empty() && data[0] == '@') {
            std::ifstream file(data.substr(1), std::ios::binary);
            data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        served.push_back({XInternAtom(display, argv[i], False), data});
    }
    const Atom selection = primary ? XA_PRIMARY : XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Window window = makeWindow(display, false);
    XSetSelectionOwner(display, selection, window, CurrentTime);
    if (XGetSelectionOwner(display, selection) != window)
        return 1;
    say("OWNED");

    const int xfd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionClear) {
                say("LOST");
            } else if (event.type == SelectionRequest) {
                const XSelectionRequestEvent& request = event.xselectionrequest;
                say("REQUEST " + atomName(display, request.target));
                XSelectionEvent reply{};
                reply.type = SelectionNotify;
                reply.display = display;
                reply.requestor = request.requestor;
                reply.selection = request.selection;
                reply.target = request.target;
                reply.time = request.time;
                reply.property = None;
                const Atom property = request.property == None ? request.target : request.property;
                if (request.target == targets) {
                    std::vector<Atom> list = {targets};
                    for (const Served& s : served)
                        list.push_back(s.target);
                    XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
                    reply.property = property;
                } else if (silent) {
                    continue;  // never answers
                } else {
                    for (const Served& s : served) {
                        if (s.target != request.target)
                            continue;
                        XChangeProperty(display, request.requestor, property, s.target, 8, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(s.data.data()), int(s.data.size()));
                        reply.property = property;
                    }
                }
                XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
                XFlush(display);
            }
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(xfd, &fds);
        FD_SET(STDIN_FILENO, &fds);
        if (select(xfd + 1, &fds, nullptr, nullptr, nullptr) < 0)
            return 1;
        if (FD_ISSET(STDIN_FILENO, &fds)) {
            char buffer[64];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                return 0;
        }
    }
}

// ------------------------------------------------------------ reading

// Waits for the answer to a conversion into `property` of `window` and
// returns its data (following INCR); false when refused.
bool convert(Display* display, Window window, Atom selection, Atom target, std::string* data, Atom* type)
{
    const Atom property = XInternAtom(display, "SAYVANE_TEST_READ", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    XConvertSelection(display, selection, target, property, window, CurrentTime);
    XFlush(display);
    XEvent event;
    for (;;) {
        XNextEvent(display, &event);
        if (event.type == SelectionNotify && event.xselection.target == target)
            break;
    }
    if (event.xselection.property == None)
        return false;
    const auto take = [&](std::string* into, Atom* typeOut) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* bytes = nullptr;
        XGetWindowProperty(display, window, property, 0, 0x1fffffff, True, AnyPropertyType, &actual, &format, &count,
                           &remaining, &bytes);
        const size_t unit = format == 32 ? sizeof(long) : size_t(format / 8);
        if (bytes) {
            into->assign(reinterpret_cast<const char*>(bytes), count * (unit ? unit : 1));
            XFree(bytes);
        }
        *typeOut = actual;
    };
    std::string first;
    take(&first, type);
    if (*type != incr) {
        *data = first;
        return true;
    }
    data->clear();
    for (;;) {
        XNextEvent(display, &event);
        if (event.type != PropertyNotify || event.xproperty.atom != property
            || event.xproperty.state != PropertyNewValue)
            continue;
        std::string chunk;
        take(&chunk, type);
        if (chunk.empty())
            return true;
        *data += chunk;
    }
}

int readAll(Display* display, int argc, char** argv)
{
    bool primary = false, targetsOnly = false;
    for (int i = 0; i < argc; ++i) {
        primary = primary || std::strcmp(argv[i], "--primary") == 0;
        targetsOnly = targetsOnly || std::strcmp(argv[i], "--targets-only") == 0;
    }
    const Atom selection = primary ? XA_PRIMARY : XInternAtom(display, "CLIPBOARD", False);
    const Window window = makeWindow(display, false);
    std::string list;
    Atom type = None;
    if (!convert(display, window, selection, XInternAtom(display, "TARGETS", False), &list, &type)) {
        say("TARGETS");
        return 0;
    }
    std::vector<Atom> targets(reinterpret_cast<const long*>(list.data()),
                              reinterpret_cast<const long*>(list.data()) + list.size() / sizeof(long));
    std::string names = "TARGETS";
    for (Atom target : targets)
        names += " " + atomName(display, target);
    say(names);
    if (targetsOnly)
        return 0;
    for (Atom target : targets) {
        const std::string name = atomName(display, target);
        if (name == "TARGETS" || name == "MULTIPLE" || name == "TIMESTAMP" || name == "SAVE_TARGETS")
            continue;
        std::string data;
        if (convert(display, window, selection, target, &data, &type))
            say("DATA " + name + " " + base64(data));
    }
    return 0;
}

// ------------------------------------------------------------ paste target

int pasteTarget(Display* display, int argc, char** argv)
{
    int delayMs = 0;
    for (int i = 0; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--delay") == 0)
            delayMs = std::atoi(argv[i + 1]);
    }
    const Window window = makeWindow(display, true);
    XMapRaised(display, window);
    XFlush(display);
    say("WINDOW " + std::to_string(window));
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
        } else if (event.type == FocusIn) {
            say("FOCUS");
        } else if (event.type == KeyPress) {
            const KeySym symbol = XLookupKeysym(&event.xkey, 0);
            Atom selection = None;
            if ((symbol == XK_v || symbol == XK_V) && (event.xkey.state & ControlMask))
                selection = clipboard;
            else if (symbol == XK_Insert && (event.xkey.state & ShiftMask))
                selection = XA_PRIMARY;
            if (selection == None)
                continue;
            usleep(useconds_t(delayMs) * 1000);  // busy: no events are handled meanwhile
            std::string data;
            Atom type = None;
            const bool got = convert(display, window, selection, utf8, &data, &type);
            say(std::string("PASTED ") + (selection == clipboard ? "CLIPBOARD " : "PRIMARY ")
                + (got ? base64(data) : "-"));
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const std::string mode = argv[1];
    if (mode == "own")
        return own(display, argc - 2, argv + 2);
    if (mode == "read")
        return readAll(display, argc - 2, argv + 2);
    if (mode == "paste-target")
        return pasteTarget(display, argc - 2, argv + 2);
    return 2;
}
