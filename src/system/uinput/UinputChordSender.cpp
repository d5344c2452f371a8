#include "system/uinput/UinputChordSender.h"

#include "config/Log.h"
#include "core/Clock.h"

#include <QFile>
#include <QTimer>

#include <linux/uinput.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sayvane::uinput {

namespace {

int keyCodeOf(const QString& name)
{
    if (name == QLatin1String("Control_L"))
        return KEY_LEFTCTRL;
    if (name == QLatin1String("Shift_L"))
        return KEY_LEFTSHIFT;
    if (name == QLatin1String("Insert"))
        return KEY_INSERT;
    if (name == QLatin1String("v"))
        return KEY_V;
    return 0;
}

}  // namespace

UinputChordSender::UinputChordSender(QString path, Clock& clock, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_clock(clock)
{
    QTimer::singleShot(0, this, [this] {
        if (m_fd < 0 && m_reason.isEmpty())
            create();
    });
}

UinputChordSender::~UinputChordSender()
{
    if (m_fd < 0)
        return;
    if (m_isDevice)
        ::ioctl(m_fd, UI_DEV_DESTROY);
    ::close(m_fd);
}

QString UinputChordSender::defaultPath()
{
    const QString path = qEnvironmentVariable("SAYVANE_UINPUT_NODE");
    return path.isEmpty() ? QStringLiteral("/dev/uinput") : path;
}

bool UinputChordSender::isWritable(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

BackendInfo UinputChordSender::backendInfo() const
{
    if (!m_reason.isEmpty())
        return {QStringLiteral("uinput"), m_reason};
    return {QStringLiteral("uinput"),
            {},
            tr("a virtual keyboard of the kernel; it types key positions, so on layouts whose V is not where "
               "QWERTY has it another key is pressed")};
}

QString UinputChordSender::notReadyReason() const
{
    return m_reason.isEmpty() ? tr("the virtual keyboard is still being set up") : m_reason;
}

bool UinputChordSender::create()
{
    const QByteArray name = QFile::encodeName(m_path);
    m_fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_reason = tr("%1 cannot be written (%2)").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat status = {};
    m_isDevice = ::fstat(m_fd, &status) == 0 && S_ISCHR(status.st_mode);
    if (m_isDevice) {
        uinput_setup setup = {};
        setup.id.bustype = BUS_VIRTUAL;
        setup.id.vendor = 0x5356;  // "SV"
        setup.id.product = 0x0001;
        std::strncpy(setup.name, "Sayvane paste keyboard", UINPUT_MAX_NAME_SIZE - 1);
        bool made = ::ioctl(m_fd, UI_SET_EVBIT, EV_KEY) == 0 && ::ioctl(m_fd, UI_SET_EVBIT, EV_SYN) == 0;
        for (int code : {KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_V, KEY_INSERT})
            made = made && ::ioctl(m_fd, UI_SET_KEYBIT, code) == 0;
        made = made && ::ioctl(m_fd, UI_DEV_SETUP, &setup) == 0 && ::ioctl(m_fd, UI_DEV_CREATE) == 0;
        if (!made) {
            m_reason =
                tr("the virtual keyboard could not be made (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
    }
    Log::log(QStringLiteral("insert: virtual keyboard made through ") + m_path);
    m_clock.singleShot(kSettleTime, this, [this] { m_settled = true; });
    return true;
}

void UinputChordSender::send(InputInjector::Chord chord, Done done)
{
    // Each key on its own report, down in order and up in reverse, written
    // at once so that no key is left down half way.
    std::vector<input_event> events;
    const auto add = [&events](int type, int code, int value) {
        input_event event = {};
        event.type = type;
        event.code = code;
        event.value = value;
        events.push_back(event);
    };
    const QStringList names = keysOf(chord);
    for (const QString& name : names) {
        add(EV_KEY, keyCodeOf(name), 1);
        add(EV_SYN, SYN_REPORT, 0);
    }
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        add(EV_KEY, keyCodeOf(*it), 0);
        add(EV_SYN, SYN_REPORT, 0);
    }
    const ssize_t size = ssize_t(events.size() * sizeof(input_event));
    const bool sent = ready() && ::write(m_fd, events.data(), size_t(size)) == size;
    if (done)
        done(sent);
}

}  // namespace sayvane::uinput
