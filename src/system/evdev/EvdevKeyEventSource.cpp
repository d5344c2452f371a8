#include "system/evdev/EvdevKeyEventSource.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

namespace sayvane::evdev {

void EvdevKeyEventSource::LaterDelete::operator()(QSocketNotifier* notifier) const
{
    // A notifier may be dropped from inside its own signal.
    notifier->setEnabled(false);
    notifier->deleteLater();
}

EvdevKeyEventSource::EvdevKeyEventSource(QString folder) : m_folder(std::move(folder)) {}

EvdevKeyEventSource::~EvdevKeyEventSource() { close(); }

bool EvdevKeyEventSource::open()
{
    close();
    if (!QFileInfo(m_folder).isDir())
        return false;
    m_open = true;
    watch();
    rescan();
    if (m_readers.empty()) {
        close();
        return false;
    }
    return true;
}

void EvdevKeyEventSource::close()
{
    m_open = false;
    m_watch.reset();
    m_readers.clear();
    m_holders.fill(0);
}

void EvdevKeyEventSource::watch()
{
    if (m_watch && m_watch->directories().contains(m_folder))
        return;
    m_watch = std::make_unique<QFileSystemWatcher>();
    // Nodes appear, go, and change their owner or mode (udev hands a new
    // node to the input group a moment after it appears).
    if (m_watch->addPath(m_folder))
        QObject::connect(m_watch.get(), &QFileSystemWatcher::directoryChanged, [this] { rescan(); });
}

bool EvdevKeyEventSource::isHealthy()
{
    if (!m_open || !m_watch || !m_watch->directories().contains(m_folder))
        return false;
    for (const QString& path : EvdevDevice::nodes(m_folder)) {
        if (!m_readers.count(path) && EvdevDevice::open(path))
            return false;
    }
    return true;
}

bool EvdevKeyEventSource::reenable()
{
    if (!m_open)
        return false;
    watch();
    rescan();
    return isHealthy();
}

QStringList EvdevKeyEventSource::keyboards() const
{
    QStringList paths;
    for (const auto& [path, reader] : m_readers)
        paths << path;
    return paths;
}

void EvdevKeyEventSource::rescan()
{
    if (!m_open)
        return;
    const QStringList present = EvdevDevice::nodes(m_folder);
    QStringList gone;
    for (const auto& [path, reader] : m_readers) {
        if (!present.contains(path))
            gone << path;
    }
    for (const QString& path : gone)
        drop(path);
    for (const QString& path : present) {
        if (m_readers.count(path))
            continue;
        std::unique_ptr<EvdevDevice> device = EvdevDevice::open(path);
        if (!device)
            continue;
        Reader& reader = m_readers[path];
        reader.notifier.reset(new QSocketNotifier(device->fd(), QSocketNotifier::Read));
        QObject::connect(reader.notifier.get(), &QSocketNotifier::activated, [this, path] { readFrom(path); });
        reader.device = std::move(device);
        // Records written before the notifier existed.
        readFrom(path);
    }
}

void EvdevKeyEventSource::readFrom(const QString& path)
{
    const auto it = m_readers.find(path);
    if (it == m_readers.end())
        return;
    const bool alive =
        it->second.device->read([this](int code, EvdevDevice::Change change) { keyChanged(code, change); });
    if (!alive)
        drop(path);
}

void EvdevKeyEventSource::drop(const QString& path)
{
    const auto it = m_readers.find(path);
    if (it == m_readers.end())
        return;
    const EvdevDevice::Keys held = it->second.device->held();
    m_readers.erase(it);
    for (int code = 0; code < EvdevDevice::kKeyCount; ++code) {
        if (held.test(code))
            keyChanged(code, EvdevDevice::Change::release);
    }
}

QList<KeyBinding> EvdevKeyEventSource::grab(const QList<KeyBinding>& bindings)
{
    // Nothing can be grabbed here; only the buttons to report are noted.
    m_buttons.clear();
    for (const KeyBinding& binding : bindings)
        if (binding.isButton())
            m_buttons << binding.code;
    return {};
}

void EvdevKeyEventSource::keyChanged(int code, EvdevDevice::Change change)
{
    // Clicks are no keys to any rule; a bound button is.
    if (KeyBinding::isButtonCode(code) && !m_buttons.contains(code))
        return;
    int& holders = m_holders[code];
    switch (change) {
    case EvdevDevice::Change::press:
        deliver(Event{code, true, holders++ > 0});
        break;
    case EvdevDevice::Change::repeat:
        deliver(Event{code, true, true});
        break;
    case EvdevDevice::Change::release:
        if (holders > 0 && --holders == 0)
            deliver(Event{code, false, false});
        break;
    }
}

}  // namespace sayvane::evdev
