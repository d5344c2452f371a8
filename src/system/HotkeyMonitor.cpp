#include "system/HotkeyMonitor.h"

#include "config/Log.h"

namespace sayvane {

namespace {

QList<HotkeyMonitor*>& liveMonitors()
{
    static QList<HotkeyMonitor*> monitors;
    return monitors;
}

bool g_paused = false;

}  // namespace

HotkeyMonitor::HotkeyMonitor(Clock& clock, SourceFactory factory, QObject* parent)
    : QObject(parent), m_clock(clock), m_factory(std::move(factory)), m_paused(g_paused)
{
    liveMonitors().append(this);
}

HotkeyMonitor::~HotkeyMonitor()
{
    liveMonitors().removeAll(this);
    stop();
}

void HotkeyMonitor::pauseAll(bool paused)
{
    g_paused = paused;
    for (HotkeyMonitor* monitor : std::as_const(liveMonitors())) {
        if (monitor->m_paused == paused)
            continue;
        monitor->m_paused = paused;
        if (monitor->m_source)
            monitor->grabBindings();
    }
}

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

void HotkeyMonitor::setBindings(const QList<KeyBinding>& bindings)
{
    if (bindings == m_bindings)
        return;
    m_bindings = bindings;
    if (m_source)
        grabBindings();
}

void HotkeyMonitor::grabBindings()
{
    if (m_paused) {
        m_source->grab({});
        return;
    }
    const QList<KeyBinding> taken = m_source->grab(m_bindings);
    if (taken == m_taken)
        return;
    m_taken = taken;
    if (!taken.isEmpty())
        emit bindingsTaken(taken);
}

std::optional<int> HotkeyMonitor::heldCode() const
{
    if (!m_keyIsDown)
        return std::nullopt;
    // Down by the trigger's press: as if the first binding's key were.
    if (m_downCode == 0)
        return m_bindings.isEmpty() ? std::nullopt : std::optional<int>(m_bindings.first().code);
    return m_downCode;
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
    m_heldModifiers.clear();
    m_taken.clear();
    grabBindings();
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
    if (m_paused) {
        // A held binding still ends, so no dictation is left running.
        if (!event.pressed && m_keyIsDown && event.evdevCode == m_downCode)
            keyWent(false);
        return;
    }
    if (event.evdevCode == kEscapeEvdevCode) {
        if (event.pressed && escapeEnabled)
            queue(&HotkeyMonitor::escapePressed);
        return;
    }
    if (KeyBinding::modifierOf(event.evdevCode) != 0) {
        m_heldModifiers.removeAll(event.evdevCode);
        if (event.pressed)
            m_heldModifiers.append(event.evdevCode);
    }
    unsigned held = 0;
    for (int code : std::as_const(m_heldModifiers))
        if (code != event.evdevCode)
            held |= KeyBinding::modifierOf(code);
    held &= KeyBinding::ctrl | KeyBinding::alt | KeyBinding::shift | KeyBinding::super;

    // A modifier alone counts with whatever else is held; a combination
    // needs exactly its modifiers, as a grab takes it.
    const KeyBinding* binding = nullptr;
    for (const KeyBinding& candidate : std::as_const(m_bindings)) {
        if (candidate.code == event.evdevCode
            && (!event.pressed || candidate.isModifierAlone() || candidate.modifiers == held)) {
            binding = &candidate;
            break;
        }
    }
    if (!binding) {
        // Other keys, including the same modifier on the other side, never
        // produce press or release reports; one pressed early in the hold of
        // a modifier alone ends it as a modifier chord (a grabbed
        // combination's keys reach no one, so nothing is typed with them).
        if (event.pressed && !event.repeat && m_keyIsDown && m_downIsModifierAlone && !m_holdInterrupted
            && m_clock.monotonicMs() - m_pressedAtMs < kInterruptWindow.count()) {
            m_holdInterrupted = true;
            queue(&HotkeyMonitor::interrupted);
        }
        return;
    }
    // Key repeat is told apart by the source (a press of a key already
    // down), so a toggle needs no gap between real presses here.
    if (event.pressed && !m_keyIsDown)
        m_downCode = event.evdevCode;
    keyWent(event.pressed, binding->mode, binding->isModifierAlone());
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

void HotkeyMonitor::keyWent(bool down, std::optional<ActivationMode> mode, bool modifierAlone)
{
    if (down == m_keyIsDown)
        return;
    m_keyIsDown = down;
    if (down) {
        m_pressedAtMs = m_clock.monotonicMs();
        m_holdInterrupted = false;
        m_downIsModifierAlone = modifierAlone;
        if (!mode)
            m_downCode = 0;
    }
    queue(down ? &HotkeyMonitor::pressed : &HotkeyMonitor::released, mode);
}

void HotkeyMonitor::queue(void (HotkeyMonitor::*report)(), std::optional<ActivationMode> mode)
{
    // Queued with this object as context: nothing is emitted once it is
    // gone, and a receiver connected meanwhile hears it.
    QMetaObject::invokeMethod(
        this,
        [this, report, mode] {
            m_deliveredMode = mode;
            emit(this->*report)();
            m_deliveredMode.reset();
        },
        Qt::QueuedConnection);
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
