#pragma once

#include "system/TextTyper.h"
#include "system/x11/X11Display.h"

#include <QHash>
#include <QList>

#include <memory>

namespace sayvane {
class Clock;
class Timer;
}  // namespace sayvane

namespace sayvane::x11 {

// Types through XTest on a private connection: each character on the key
// that has it in the current layout (with Shift where it is the key's
// second level); a character the layout lacks is put on a spare key code
// (one without any symbol) for the moment it is typed, and every spare key
// is given back its empty mapping when the typing ends. A few characters go
// out every few milliseconds, well above 200 per second; between them a key
// held down on the keyboard or a change of the focused window ends the
// typing at once. Both are also told as events on the typer's connection
// (the focused window's FocusOut, XInput 2 raw key presses that are not
// ours), so a press released or a focus that came back before the next
// look still ends it: the keys typed meanwhile went elsewhere. The spare keys are emptied a moment after the typing
// ends (kRestoreDelayMs): a client reads the keyboard mapping afresh when it
// is told of a change, and must still find the characters on them then.
// Main thread only.
class X11TextTyper final : public TextTyper {
public:
    static constexpr int kCharsPerTick = 4;
    static constexpr int kTickMs = 5;
    // How long a key still held at the start (the dictation key) is waited for.
    static constexpr int kReleaseWaitMs = 2000;
    static constexpr int kRestoreDelayMs = 500;

    explicit X11TextTyper(Clock& clock, QByteArray displayName = QByteArray());
    ~X11TextTyper() override;

    BackendInfo backendInfo() const override;
    void type(const QString& text, Done done) override;

private:
    struct Key {
        unsigned char code = 0;
        bool shift = false;
    };

    bool ensureOpen();
    void readMapping();
    bool anyKeyDown();
    unsigned long focus();
    // Asks for the events that tell of a key press or a focus change, and
    // drops them again.
    void watch();
    void unwatch();
    // Reads the events that came: sets m_keyPressedSeen / m_focusLeftSeen.
    void readEvents();
    bool isXTestDevice(int deviceId);
    void tick();
    // Types one character; false when it cannot be typed at all.
    bool typeOne(unsigned int codePoint);
    void end(Result::End how);
    void restoreSpares();

    Clock& m_clock;
    X11Display m_display;
    bool m_hasXTest = false;
    bool m_hasXInput2 = false;
    int m_xiOpcode = 0;
    std::unique_ptr<Timer> m_timer;
    std::unique_ptr<Timer> m_restoreTimer;

    // The typing under way.
    QList<unsigned int> m_codePoints;
    qsizetype m_next = 0;
    Done m_done;
    bool m_running = false;
    bool m_started = false;
    qint64 m_releaseDeadline = 0;
    unsigned long m_focus = 0;
    // The window whose FocusOut is selected (0: none, the focus is None or
    // PointerRoot and only the poll can tell).
    unsigned long m_watched = 0;
    bool m_keyPressedSeen = false;
    bool m_focusLeftSeen = false;
    // Our own key presses not yet seen back as raw events, by key code.
    QHash<int, int> m_ownPresses;
    QHash<int, bool> m_xtestDevices;

    // The layout as read at the start: the key of each symbol on its first
    // two levels, the free key codes and what we put on them.
    QHash<unsigned long, Key> m_keys;
    QList<unsigned char> m_spares;
    QHash<unsigned long, unsigned char> m_onSpare;
    qsizetype m_nextSpare = 0;
    int m_symsPerCode = 0;
    unsigned char m_shift = 0;
};

}  // namespace sayvane::x11
