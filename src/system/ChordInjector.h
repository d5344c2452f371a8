#pragma once

#include "system/ChordSender.h"
#include "system/InputInjector.h"

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sayvane {

// An input injector made of parts, for window systems that give ordinary
// clients no focus query, no key state and no synthetic keys (Wayland): the
// focus from whatever the compositor tells (or unknown, which counts as a
// focused window), the modifier state from the keyboards themselves (or
// unknown, which counts as released), and the chord through the first ready
// sender of a list, falling back to the next when one fails.
class ChordInjector final : public InputInjector {
    Q_DECLARE_TR_FUNCTIONS(ChordInjector)

public:
    // The focused window, or nullopt when it cannot be told right now.
    using FocusQuery = std::function<std::optional<Focus>()>;
    // Whether a modifier key is physically down, or nullopt when the
    // keyboards cannot be read.
    using ModifierQuery = std::function<std::optional<bool>()>;

    struct Parts {
        std::vector<std::unique_ptr<ChordSender>> senders;
        FocusQuery focus;
        // Says where the focus comes from ("the compositor's window list"),
        // for the backend's note; empty when there is no focus query.
        QString focusSource;
        ModifierQuery modifiers;
    };

    explicit ChordInjector(Parts parts);
    ~ChordInjector() override;

    // Named after its first sender; the note lists the fallbacks and says
    // what is not known.
    BackendInfo backendInfo() const override;
    Capabilities capabilities() const override;
    Focus focusedWindow() override;
    bool anyModifierHeld() override;
    void sendChord(Chord chord) override;
    // Tries the ready senders in order until one has sent the chord.
    void sendChordThen(Chord chord, ChordSent sent) override;
    // What keeps each sender from sending now.
    QString chordAdvice() const override;
    // The sender whose backend has this name; null when there is none.
    ChordSender* sender(const QString& name) const;

private:
    void sendFrom(size_t index, Chord chord, ChordSent sent);

    Parts m_parts;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace sayvane
