#include "system/HotkeyMonitor.h"

#include "config/Log.h"

namespace sayvane {

HotkeyMonitor::HotkeyMonitor(Clock& clock, SourceFactory factory, QObject* parent)
    : QObject(parent), m_clock(clock), m_factory(std::move(factory))
{}

HotkeyMonitor::~HotkeyMonitor() { stop(); }

int HotkeyMonitor::evdevCode(HotkeyChoice choice)
{
    switch (choice) {
    case HotkeyChoice::rightAlt:
        return 100;  // KEY_RIGHTALT
    case HotkeyChoice::rightSuper:
        return 126;  // KEY_RIGHTMETA
    case HotkeyChoice::rightCtrl:
        return 97;  // KEY_RIGHTCTRL
    case HotkeyChoice::fn:
        return 464;  // KEY_FN
    }
    return -1;
}

bool HotkeyMonitor::start()
{
    std::unique_ptr<KeyEventSource> source = m_factory ? m_factory() : nullptr;
    if (!source)
        return false;
    source->setHandler([this](const KeyEventSource::Event& event) { handle(event); });
    source->setActivationHandler([this](KeyEventSource::Activation activation) { activate(activation); });
    if (!source->open())
        return false;
    if (m_source)
        m_source->close();
    m_source = std::move(source);
    startWatchdog();
    return true;
}

void HotkeyMonitor::stop()
{
    m_watchdog.reset();
    if (m_source) {
        m_source->close();
        m_source.reset();
    }
}

void HotkeyMonitor::handle(const KeyEventSource::Event& event)
{
    if (m_ownKeys.isOurs(event, m_clock.monotonicMs()))
        return;
    if (event.evdevCode == kEscapeEvdevCode) {
        if (event.pressed && escapeEnabled)
            queue(&HotkeyMonitor::escapePressed);
        return;
    }
    // Other keys, including the same modifier on the other side, never
    // produce press or release reports; one pressed early in a hold ends
    // it as a modifier chord.
    if (event.evdevCode != evdevCode(key)) {
        if (event.pressed && !event.repeat && m_keyIsDown && !m_holdInterrupted
            && m_clock.monotonicMs() - m_pressedAtMs < kInterruptWindow.count()) {
            m_holdInterrupted = true;
            queue(&HotkeyMonitor::interrupted);
        }
        return;
    }
    keyWent(event.pressed);
}

void HotkeyMonitor::activate(KeyEventSource::Activation activation)
{
    switch (activation) {
    case KeyEventSource::Activation::press:
        keyWent(true);
        break;
    case KeyEventSource::Activation::release:
        keyWent(false);
        break;
    case KeyEventSource::Activation::toggle: {
        // Measured from the last toggle seen, so a whole burst of repeats
        // counts as one.
        const qint64 now = m_clock.monotonicMs();
        const bool repeat = m_lastToggleMs && now - *m_lastToggleMs < kToggleRepeatGap.count();
        m_lastToggleMs = now;
        if (!repeat)
            queue(&HotkeyMonitor::toggled);
        break;
    }
    case KeyEventSource::Activation::cancel:
        if (escapeEnabled)
            queue(&HotkeyMonitor::escapePressed);
        break;
    }
}

void HotkeyMonitor::expectOwnKeys(const QList<int>& evdevCodes) { m_ownKeys.expect(evdevCodes, m_clock.monotonicMs()); }

void HotkeyMonitor::keyWent(bool down)
{
    if (down == m_keyIsDown)
        return;
    m_keyIsDown = down;
    if (down) {
        m_pressedAtMs = m_clock.monotonicMs();
        m_holdInterrupted = false;
    }
    queue(down ? &HotkeyMonitor::pressed : &HotkeyMonitor::released);
}

void HotkeyMonitor::queue(void (HotkeyMonitor::*report)())
{
    // Queued with this object as context: nothing is emitted once it is
    // gone, and a receiver connected meanwhile hears it.
    QMetaObject::invokeMethod(
        this, [this, report] { emit(this->*report)(); }, Qt::QueuedConnection);
}

void HotkeyMonitor::startWatchdog()
{
    m_watchdog = m_clock.createTimer();
    m_watchdog->setCallback([this] { watchdogTick(); });
    m_watchdog->start(kWatchdogPeriod);
}

void HotkeyMonitor::watchdogTick()
{
    if (!m_source || m_source->isHealthy())
        return;
    if (m_source->reenable()) {
        Log::log(QStringLiteral("hotkey: event tap was disabled — re-enabled"));
        return;
    }
    Log::log(QStringLiteral("hotkey: event tap dead — recreating"));
    // Destroys this tick's timer; nothing of it is touched afterwards.
    stop();
    start();
}

}  // namespace sayvane
