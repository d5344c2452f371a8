#include "system/evdev/EvdevDevice.h"

#include <QDir>

#include <linux/input.h>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sayvane::evdev {

static_assert(EvdevDevice::kKeyCount == KEY_CNT);

namespace {

constexpr size_t kBitsPerLong = sizeof(unsigned long) * CHAR_BIT;

// The keys of `bits`, as the EVIOCG* ioctls fill them.
EvdevDevice::Keys keysOf(const unsigned long* bits)
{
    EvdevDevice::Keys keys;
    for (int code = 0; code < KEY_CNT; ++code) {
        if (bits[code / kBitsPerLong] & (1UL << (code % kBitsPerLong)))
            keys.set(code);
    }
    return keys;
}

bool classify(int fd, bool* keyboard)
{
    unsigned long types[EV_CNT / kBitsPerLong + 1] = {};
    unsigned long keys[KEY_CNT / kBitsPerLong + 1] = {};
    if (::ioctl(fd, EVIOCGBIT(0, sizeof types), types) < 0)
        return false;
    const bool reportsKeys = types[EV_KEY / kBitsPerLong] & (1UL << (EV_KEY % kBitsPerLong));
    if (reportsKeys && ::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys) < 0)
        return false;
    const EvdevDevice::Keys all = keysOf(keys);
    // A mouse whose middle or side buttons may be a dictation binding is
    // read like a keyboard.
    bool buttons = false;
    for (int code = BTN_MIDDLE; code <= BTN_TASK; ++code)
        buttons = buttons || (reportsKeys && all.test(code));
    *keyboard = EvdevDevice::isKeyboard(reportsKeys, all) || buttons;
    return true;
}

}  // namespace

EvdevDevice::EvdevDevice(int fd, bool isPipe) : m_fd(fd), m_isPipe(isPipe) {}

EvdevDevice::~EvdevDevice()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool EvdevDevice::isKeyboard(bool reportsKeys, const Keys& keys)
{
    if (!reportsKeys)
        return false;
    // The three letter rows of a keyboard: Q…P, A…L, Z…M.
    for (auto [first, last] : {std::pair{KEY_Q, KEY_P}, {KEY_A, KEY_L}, {KEY_Z, KEY_M}}) {
        for (int code = first; code <= last; ++code) {
            if (!keys.test(code))
                return false;
        }
    }
    return true;
}

QStringList EvdevDevice::nodes(const QString& folder)
{
    QDir dir(folder);
    QStringList names =
        dir.entryList({QStringLiteral("event*")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    QStringList paths;
    for (const QString& name : names)
        paths << dir.filePath(name);
    return paths;
}

QString EvdevDevice::inputFolder()
{
    const QString folder = qEnvironmentVariable("SAYVANE_INPUT_DIR");
    return folder.isEmpty() ? QStringLiteral("/dev/input") : folder;
}

EvdevDevice::Survey EvdevDevice::survey(const QString& folder)
{
    Survey found;
    for (const QString& path : nodes(folder)) {
        Kind kind;
        if (open(path, &kind))
            ++found.readableKeyboards;
        else if (kind == Kind::noAccess)
            ++found.unreadableNodes;
    }
    return found;
}

std::vector<EvdevDevice::KeyBits> EvdevDevice::keyboardStates(const QString& folder)
{
    std::vector<KeyBits> keyboards;
    for (const QString& path : nodes(folder)) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status = {};
        bool keyboard = false;
        KeyBits bits = {};
        if (::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && classify(fd, &keyboard) && keyboard
            && ::ioctl(fd, EVIOCGKEY(bits.size() * sizeof bits[0]), bits.data()) >= 0)
            keyboards.push_back(bits);
        ::close(fd);
    }
    return keyboards;
}

std::optional<bool> EvdevDevice::anyModifierDown(const QString& folder)
{
    const std::vector<KeyBits> keyboards = keyboardStates(folder);
    if (keyboards.empty())
        return std::nullopt;
    return modifierDownIn(keyboards);
}

std::optional<bool> EvdevDevice::anyKeyDown(const QString& folder)
{
    const std::vector<KeyBits> keyboards = keyboardStates(folder);
    if (keyboards.empty())
        return std::nullopt;
    return std::any_of(keyboards.begin(), keyboards.end(),
                       [](const KeyBits& bits) { return keysOf(bits.data()).any(); });
}

bool EvdevDevice::modifierDownIn(const std::vector<KeyBits>& keyboards)
{
    for (const KeyBits& bits : keyboards) {
        const Keys down = keysOf(bits.data());
        // AltGr is the right Alt; Super the Meta keys.
        for (int code : {KEY_LEFTCTRL, KEY_RIGHTCTRL, KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_LEFTALT, KEY_RIGHTALT,
                         KEY_LEFTMETA, KEY_RIGHTMETA}) {
            if (down.test(code))
                return true;
        }
    }
    return false;
}

std::unique_ptr<EvdevDevice> EvdevDevice::open(const QString& path, Kind* kind)
{
    Kind ignored;
    Kind& what = kind ? *kind : ignored;
    what = Kind::other;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM)
            what = Kind::noAccess;
        return nullptr;
    }
    struct stat status = {};
    const bool known = ::fstat(fd, &status) == 0;
    const bool pipe = known && S_ISFIFO(status.st_mode);
    bool keyboard = pipe;
    if (known && S_ISCHR(status.st_mode) && !classify(fd, &keyboard))
        keyboard = false;
    if (!keyboard) {
        ::close(fd);
        return nullptr;
    }
    what = Kind::keyboard;
    if (pipe) {
        // A device shows its reader only what happens after the open; what a
        // pipe held from before is old news.
        char stale[4096];
        while (::read(fd, stale, sizeof stale) > 0) {}
    }
    return std::unique_ptr<EvdevDevice>(new EvdevDevice(fd, pipe));
}

bool EvdevDevice::read(const Sink& sink)
{
    char buffer[64 * sizeof(input_event)];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got == 0)
            return false;  // a pipe whose writer is gone
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Nothing more waiting; anything else (ENODEV: unplugged) is the end.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        m_pending.append(buffer, got);
        qsizetype offset = 0;
        while (m_pending.size() - offset >= qsizetype(sizeof(input_event))) {
            input_event event;
            std::memcpy(&event, m_pending.constData() + offset, sizeof event);
            offset += sizeof event;
            record(event.type, event.code, event.value, sink);
        }
        m_pending.remove(0, offset);
    }
}

void EvdevDevice::record(int type, int code, int value, const Sink& sink)
{
    if (type == EV_SYN) {
        if (code == SYN_DROPPED) {
            m_dropping = true;
        } else if (code == SYN_REPORT && m_dropping) {
            m_dropping = false;
            resync(sink);
        }
        return;
    }
    if (m_dropping || type != EV_KEY || code < 0 || code >= KEY_CNT)
        return;
    const bool wasDown = m_held.test(code);
    if (value == 0) {
        if (!wasDown)
            return;
        m_held.reset(code);
        sink(code, Change::release);
    } else {
        // 1: a press; 2: the kernel's auto-repeat. A press that finds the key
        // down is a repeat as well, a repeat of a key not known to be down a
        // press.
        m_held.set(code);
        sink(code, wasDown ? Change::repeat : Change::press);
    }
}

void EvdevDevice::resync(const Sink& sink)
{
    unsigned long bits[KEY_CNT / kBitsPerLong + 1] = {};
    Keys now;
    if (!m_isPipe && ::ioctl(m_fd, EVIOCGKEY(sizeof bits), bits) >= 0)
        now = keysOf(bits);
    for (int code = 0; code < KEY_CNT; ++code) {
        if (m_held.test(code) == now.test(code))
            continue;
        m_held.set(code, now.test(code));
        sink(code, now.test(code) ? Change::press : Change::release);
    }
}

}  // namespace sayvane::evdev
