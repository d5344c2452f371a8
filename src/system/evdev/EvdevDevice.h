#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <bitset>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sayvane::evdev {

// One input device node (/dev/input/eventN), opened read-only and never
// grabbed, so every key still reaches the desktop. It reads the kernel's
// plain `struct input_event` records and reports each key's changes on this
// device: a press of a key that was up, a repeat (the kernel's auto-repeat,
// or a press of a key already down), a release of a key that was down.
//
// After SYN_DROPPED (the kernel's buffer overflowed) every record up to the
// next SYN_REPORT is skipped and the keys' state is read again from the
// device; where it cannot be read, every key this device held counts as
// released, so no key stays down for ever.
//
// A named pipe in the input folder is taken as a keyboard whose records are
// written into it: the way tests (and recorded input) feed this class.
class EvdevDevice {
public:
    static constexpr int kKeyCount = 0x300;  // KEY_CNT
    using Keys = std::bitset<kKeyCount>;

    enum class Change { release, press, repeat };
    using Sink = std::function<void(int code, Change change)>;

    // What one node is: a keyboard that opened, a node that exists but may
    // not be read (no access), or something else (a mouse, a power button,
    // not an input node at all).
    enum class Kind { keyboard, noAccess, other };

    ~EvdevDevice();
    EvdevDevice(const EvdevDevice&) = delete;
    EvdevDevice& operator=(const EvdevDevice&) = delete;

    // Opens `path` if it is a readable keyboard; null otherwise, with what it
    // is in `kind`.
    static std::unique_ptr<EvdevDevice> open(const QString& path, Kind* kind = nullptr);

    // A device that reports key events and the letter keys is a keyboard.
    static bool isKeyboard(bool reportsKeys, const Keys& keys);

    // The event nodes of `folder` (event0, event1, ...), by name.
    static QStringList nodes(const QString& folder);
    // Where the input devices are: $SAYVANE_INPUT_DIR, else /dev/input.
    static QString inputFolder();

    // The keyboards of `folder`: how many may be read, and how many more
    // nodes exist that this user may not read.
    struct Survey {
        int readableKeyboards = 0;
        int unreadableNodes = 0;
    };
    static Survey survey(const QString& folder);

    // Whether a modifier key (Ctrl, Shift, Alt, AltGr, Super) is held on
    // any keyboard of `folder` right now, as the kernel tells; nullopt when
    // no keyboard there may be read. Named pipes have no state to ask and
    // are left out.
    static std::optional<bool> anyModifierDown(const QString& folder);
    // The same for any key at all.
    static std::optional<bool> anyKeyDown(const QString& folder);

    // A device's key state as EVIOCGKEY fills it: key n is bit n % B of
    // word n / B, B being the bits of a long.
    using KeyBits = std::array<unsigned long, kKeyCount / (sizeof(unsigned long) * CHAR_BIT) + 1>;
    // Whether a modifier key is down in any of these keyboards' states.
    static bool modifierDownIn(const std::vector<KeyBits>& keyboards);

    int fd() const { return m_fd; }
    // The keys this device holds down now.
    const Keys& held() const { return m_held; }

    // Reads every record waiting and reports the key changes in order.
    // False when the device has gone (unplugged, or a pipe whose writer
    // closed it); the caller then drops it.
    bool read(const Sink& sink);

private:
    EvdevDevice(int fd, bool isPipe);
    // The key states of the readable keyboards (not pipes) of `folder`.
    static std::vector<KeyBits> keyboardStates(const QString& folder);
    void record(int type, int code, int value, const Sink& sink);
    void resync(const Sink& sink);

    int m_fd = -1;
    bool m_isPipe = false;
    Keys m_held;
    bool m_dropping = false;
    // Part of a record left over by the last read.
    QByteArray m_pending;
};

}  // namespace sayvane::evdev
