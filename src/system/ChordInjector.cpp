#include "system/ChordInjector.h"

#include "config/Log.h"

namespace sayvane {

ChordSender::~ChordSender() = default;

QStringList ChordSender::keysOf(InputInjector::Chord chord)
{
    switch (chord) {
    case InputInjector::Chord::ctrlV:
        return {QStringLiteral("Control_L"), QStringLiteral("v")};
    case InputInjector::Chord::ctrlShiftV:
        return {QStringLiteral("Control_L"), QStringLiteral("Shift_L"), QStringLiteral("v")};
    case InputInjector::Chord::shiftInsert:
        return {QStringLiteral("Shift_L"), QStringLiteral("Insert")};
    }
    return {};
}

ChordInjector::ChordInjector(Parts parts) : m_parts(std::move(parts)) {}

ChordInjector::~ChordInjector() { *m_alive = false; }

BackendInfo ChordInjector::backendInfo() const
{
    if (m_parts.senders.empty())
        return {QStringLiteral("none"), tr("no way to send the paste keys here")};
    // Named after the first sender that can work; a sender that cannot
    // (the desktop refused remote control, say) names none when it is the
    // only one.
    size_t named = 0;
    while (named + 1 < m_parts.senders.size() && !m_parts.senders[named]->backendInfo().isAvailable())
        ++named;
    const BackendInfo first = m_parts.senders[named]->backendInfo();
    if (!first.isAvailable())
        return {QStringLiteral("none"), m_parts.senders.front()->backendInfo().unavailableReason};
    QStringList notes;
    if (!first.note.isEmpty())
        notes << first.note;
    for (size_t i = 0; i < named; ++i) {
        const BackendInfo skipped = m_parts.senders[i]->backendInfo();
        notes << skipped.name + QStringLiteral(": ") + skipped.unavailableReason;
    }
    for (size_t i = named + 1; i < m_parts.senders.size(); ++i)
        notes << tr("then %1").arg(m_parts.senders[i]->backendInfo().name);
    notes << (m_parts.focus ? tr("the focused window from %1").arg(m_parts.focusSource)
                            : tr("the focused window is not known here, so every paste is sent"));
    return {first.name, {}, notes.join(QStringLiteral("; "))};
}

InputInjector::Capabilities ChordInjector::capabilities() const
{
    Capabilities capabilities;
    capabilities.queryFocus = bool(m_parts.focus);
    capabilities.queryModifiers = m_parts.modifiers && m_parts.modifiers().has_value();
    for (const auto& sender : m_parts.senders)
        capabilities.sendChord = capabilities.sendChord || sender->ready();
    return capabilities;
}

InputInjector::Focus ChordInjector::focusedWindow()
{
    std::optional<Focus> focus = m_parts.focus ? m_parts.focus() : std::nullopt;
    if (!focus) {
        // Not known: counts as a focused window.
        Focus unknown;
        unknown.exists = true;
        return unknown;
    }
    return *focus;
}

bool ChordInjector::anyModifierHeld() { return m_parts.modifiers && m_parts.modifiers().value_or(false); }

void ChordInjector::sendChord(Chord chord) { sendFrom(0, chord, {}); }

void ChordInjector::sendChordThen(Chord chord, ChordSent sent) { sendFrom(0, chord, std::move(sent)); }

QString ChordInjector::chordAdvice() const
{
    if (capabilities().sendChord)
        return {};
    QStringList reasons;
    for (const auto& sender : m_parts.senders)
        reasons << sender->backendInfo().name + QStringLiteral(": ") + sender->notReadyReason();
    return tr("the paste keys cannot be sent right now (%1)").arg(reasons.join(QStringLiteral("; ")));
}

void ChordInjector::sendFrom(size_t index, Chord chord, ChordSent sent)
{
    while (index < m_parts.senders.size() && !m_parts.senders[index]->ready())
        ++index;
    if (index >= m_parts.senders.size()) {
        if (sent)
            sent(false);
        return;
    }
    ChordSender& sender = *m_parts.senders[index];
    std::weak_ptr<bool> alive = m_alive;
    sender.send(
        chord,
        [this, alive, index, chord, sent = std::move(sent), name = sender.backendInfo().name](bool done) mutable {
            if (alive.expired())
                return;
            if (done) {
                if (sent)
                    sent(true);
                return;
            }
            Log::log(QStringLiteral("insert: the paste keys could not be sent through ") + name);
            sendFrom(index + 1, chord, std::move(sent));
        });
}

ChordSender* ChordInjector::sender(const QString& name) const
{
    for (const std::unique_ptr<ChordSender>& sender : m_parts.senders)
        if (sender->backendInfo().name == name)
            return sender.get();
    return nullptr;
}

}  // namespace sayvane
