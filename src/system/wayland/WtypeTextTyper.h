#pragma once

#include "system/TextTyper.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

namespace sayvane {
class Clock;
}

namespace sayvane::wayland {

// Types through `wtype -`, the virtual-keyboard client the chord uses on
// wlroots compositors, with the text on its standard input (never on a
// command line). wtype brings a keymap of its own, so any character can be
// typed. It cannot be told to stop half-way, nor does it say how far it
// got: a run that ends badly after it started, or passes its deadline
// (kDeadlineBaseMs plus kDeadlinePerCharMs a character), is killed and
// counted as typed whole, so that no text is ever typed twice; one that
// cannot start counts as nothing typed.
class WtypeTextTyper final : public QObject, public TextTyper {
    Q_DECLARE_TR_FUNCTIONS(WtypeTextTyper)

public:
    static constexpr int kDeadlineBaseMs = 3000;
    static constexpr int kDeadlinePerCharMs = 20;

    WtypeTextTyper(QString program, bool offered, Clock& clock);

    BackendInfo backendInfo() const override;
    void type(const QString& text, Done done) override;

private:
    QString m_program;
    bool m_offered = false;
    Clock& m_clock;
};

}  // namespace sayvane::wayland
