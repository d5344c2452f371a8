#pragma once

#include "system/TextTyper.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace sayvane {
class Clock;
}

namespace sayvane::wayland {

// Types through `wtype -`, the virtual-keyboard client the chord uses on
// wlroots compositors, with the text on its standard input (never on a
// command line). wtype brings a keymap of its own, so any character can be
// typed. The text goes in runs of at most kRunLength characters, one wtype
// each; between runs typing stops when a key is held or the focused window
// has changed since the start, and says how many characters went out. wtype
// cannot be stopped inside a run nor says how far it got: a run that ends
// badly after it started, or passes its deadline (kDeadlineBaseMs plus
// kDeadlinePerCharMs a character), is killed and counted as typed whole, so
// that no text is ever typed twice; one that cannot start counts as nothing
// typed.
class WtypeTextTyper final : public QObject, public TextTyper {
    Q_DECLARE_TR_FUNCTIONS(WtypeTextTyper)

public:
    static constexpr int kDeadlineBaseMs = 3000;
    static constexpr int kDeadlinePerCharMs = 20;
    static constexpr int kRunLength = 32;

    // What is looked at between runs; either may be left empty.
    struct Watch {
        // The focused window's identity; nothing when it is not known.
        std::function<std::optional<QString>()> focusedWindow;
        // Whether the user holds a key down; nothing when it cannot be told.
        std::function<std::optional<bool>()> keyHeld;
    };

    WtypeTextTyper(QString program, bool offered, Clock& clock, Watch watch = {});

    BackendInfo backendInfo() const override;
    void type(const QString& text, Done done) override;

private:
    void typeRun(const std::shared_ptr<Typing>& typing);

    QString m_program;
    bool m_offered = false;
    Clock& m_clock;
    Watch m_watch;
};

}  // namespace sayvane::wayland
