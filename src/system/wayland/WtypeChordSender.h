#pragma once

#include "system/ChordSender.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

namespace sayvane {
class Clock;
}

namespace sayvane::wayland {

class WaylandConnection;

// The chord through `wtype`, a client of the virtual-keyboard protocol that
// wlroots compositors offer: `wtype -M ctrl -k v -m ctrl` (with shift for
// terminals), run as a child process with a deadline. wtype brings a keymap
// of its own, so the keys do not depend on the user's layout.
class WtypeChordSender final : public QObject, public ChordSender {
    Q_DECLARE_TR_FUNCTIONS(WtypeChordSender)

public:
    static constexpr std::chrono::milliseconds kDeadline{3000};

    // `program`: the wtype to run (empty: not installed). `offered`: the
    // compositor offers the virtual keyboard.
    WtypeChordSender(QString program, bool offered, Clock& clock);

    // wtype on PATH, or empty.
    static QString findProgram();
    // The compositor offers the virtual-keyboard protocol wtype needs.
    static bool isOffered(const WaylandConnection& connection);
    // wtype's arguments for a chord.
    static QStringList argumentsFor(InputInjector::Chord chord);

    BackendInfo backendInfo() const override;
    bool ready() const override { return m_offered && !m_program.isEmpty(); }
    void send(InputInjector::Chord chord, Done done) override;

private:
    QString m_program;
    bool m_offered = false;
    Clock& m_clock;
};

}  // namespace sayvane::wayland
