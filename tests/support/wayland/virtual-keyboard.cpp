// sayvane-wl-keyboard: a virtual keyboard (zwp_virtual_keyboard_v1) with a US
// keymap, on the seat of the compositor in $WAYLAND_DISPLAY. It stays
// connected until its standard input ends, so the seat keeps a keyboard for
// the whole test, and takes one command per line:
//   type TEXT          types TEXT (UTF-8; characters the US map has)
//   keys NAME+NAME...  a chord: presses in order, releases in reverse
//   press NAME         holds a key; release NAME lets it go
// NAME is an XKB key symbol name (Control_L, Shift_L, Alt_R, v, Return).
// It prints "ready" once the keyboard exists, then "ok" after each command
// has reached the compositor, or "error <reason>".
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kEvdevOffset = 8;  // XKB key codes are evdev codes + 8

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        globals->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

void globalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {global, globalRemove};

void say(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

uint32_t nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

class Keyboard {
public:
    Keyboard(wl_display* display, zwp_virtual_keyboard_v1* keyboard, xkb_keymap* keymap)
        : m_display(display), m_keyboard(keyboard), m_state(xkb_state_new(keymap))
    {
        // Where each key symbol sits: its key code and whether it needs Shift.
        // The lowest level, then the lowest key code, wins (the keypad's
        // duplicates come later).
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
            for (xkb_level_index_t level = 0; level < 2; ++level) {
                const xkb_keysym_t* syms = nullptr;
                if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms) != 1)
                    continue;
                const auto found = m_places.find(syms[0]);
                if (found == m_places.end() || (found->second.second && level == 0))
                    m_places[syms[0]] = {code, level == 1};
            }
        }
        m_shift = m_places.at(XKB_KEY_Shift_L).first;
    }
    ~Keyboard() { xkb_state_unref(m_state); }

    bool keyFor(const std::string& name, xkb_keycode_t* code, bool* shift) const
    {
        const xkb_keysym_t sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
        return placeOf(sym, code, shift);
    }

    bool placeOf(xkb_keysym_t sym, xkb_keycode_t* code, bool* shift) const
    {
        const auto found = m_places.find(sym);
        if (sym == XKB_KEY_NoSymbol || found == m_places.end())
            return false;
        *code = found->second.first;
        *shift = found->second.second;
        return true;
    }

    void send(xkb_keycode_t code, bool down)
    {
        zwp_virtual_keyboard_v1_key(m_keyboard, nowMs(), code - kEvdevOffset,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state_update_key(m_state, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, xkb_state_serialize_mods(m_state, XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LOCKED),
                                          xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE));
    }

    void tap(xkb_keycode_t code, bool shift)
    {
        if (shift)
            send(m_shift, true);
        send(code, true);
        send(code, false);
        if (shift)
            send(m_shift, false);
    }

    std::string type(const std::string& text)
    {
        // Look every character up first, so nothing is typed from a line
        // that cannot be typed whole.
        std::vector<std::pair<xkb_keycode_t, bool>> keys;
        for (size_t i = 0; i < text.size();) {
            uint32_t cp = 0;
            const auto byte = static_cast<unsigned char>(text[i]);
            const int length = byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
            cp = length == 1 ? byte : byte & (0x7f >> length);
            for (int k = 1; k < length && i + size_t(k) < text.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3f);
            i += size_t(length);
            xkb_keycode_t code = 0;
            bool shift = false;
            if (!placeOf(xkb_utf32_to_keysym(cp), &code, &shift))
                return "no key for U+" + std::to_string(cp);
            keys.emplace_back(code, shift);
        }
        for (const auto& [code, shift] : keys)
            tap(code, shift);
        return std::string();
    }

    bool flush() { return wl_display_roundtrip(m_display) >= 0; }

private:
    wl_display* m_display;
    zwp_virtual_keyboard_v1* m_keyboard;
    xkb_state* m_state;
    std::map<xkb_keysym_t, std::pair<xkb_keycode_t, bool>> m_places;
    xkb_keycode_t m_shift = 0;
};

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::string run(Keyboard& keyboard, const std::string& line)
{
    const size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (command == "type")
        return keyboard.type(argument);
    if (command == "keys" || command == "press" || command == "release") {
        std::vector<xkb_keycode_t> codes;
        for (const std::string& name : split(argument, '+')) {
            xkb_keycode_t code = 0;
            bool shift = false;
            if (!keyboard.keyFor(name, &code, &shift))
                return "unknown key " + name;
            codes.push_back(code);
        }
        if (command != "release") {
            for (xkb_keycode_t code : codes)
                keyboard.send(code, true);
        }
        if (command != "press") {
            for (auto code = codes.rbegin(); code != codes.rend(); ++code)
                keyboard.send(*code, false);
        }
        return std::string();
    }
    return "unknown command " + command;
}

}  // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        say("error cannot connect to the Wayland display");
        return 2;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.manager) {
        say(globals.seat ? "error no virtual keyboard manager" : "error no seat");
        return 2;
    }

    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        say("error cannot compile the US keymap");
        return 2;
    }
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("sayvane-keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != ssize_t(size)) {
        say("error cannot share the keymap");
        return 2;
    }
    std::free(text);

    zwp_virtual_keyboard_v1* device =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
    zwp_virtual_keyboard_v1_keymap(device, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
    close(fd);
    Keyboard keyboard(display, device, keymap);
    // The seat drops the first key after it gains a keyboard: spend that on
    // a lone Shift, which types nothing.
    xkb_keycode_t shift = 0;
    bool unused = false;
    keyboard.keyFor("Shift_L", &shift, &unused);
    keyboard.send(shift, true);
    keyboard.send(shift, false);
    if (!keyboard.flush()) {
        say("error the compositor closed the connection");
        return 2;
    }
    say("ready");

    std::string pending;
    char buffer[4096];
    for (;;) {
        wl_display_flush(display);
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wl_display_get_fd(display), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents & (POLLERR | POLLHUP))
            return 3;
        if ((fds[1].revents & POLLIN) && wl_display_dispatch(display) < 0)
            return 3;
        if (!(fds[0].revents & (POLLIN | POLLHUP)))
            continue;
        const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0)
            break;
        pending.append(buffer, size_t(count));
        for (size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            if (line == "quit")
                goto done;
            const std::string error = run(keyboard, line);
            if (!keyboard.flush())
                return 3;
            say(error.empty() ? "ok" : "error " + error);
        }
    }
done:
    zwp_virtual_keyboard_v1_destroy(device);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
