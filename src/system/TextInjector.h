#pragma once

#include "system/Clipboard.h"
#include "system/InputInjector.h"
#include "system/TextTyper.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace sayvane {

class Clock;
class Timer;

// Puts a finished transcript into the focused application the way a user
// would: through the clipboard and a synthetic paste chord, then gives the
// user's earlier clipboard back once the target has read the text (or, when
// the clipboard cannot tell, one second after the chord), unless someone
// else has used the clipboard meanwhile. The text stays on the clipboard
// instead when no window has the focus, when the focus is on one of our own
// windows or on another window than the one dictated into, when a modifier
// key is still held after two seconds (the dictation key held for the next
// dictation is waited for however long), or when the paste keys cannot be
// sent. No chord goes out once another program has taken the clipboard
// from our text, nor before the desktop confirms that its clipboard offers
// our text (Clipboard::whenConfirmed(), at most 300 ms, then anyway). Where there is no clipboard at all, nothing is
// sent or written: a chord would paste whatever another program copied. A target that has not read within the limit may
// still read late: the user's earlier clipboard is then kept in memory for a while, put back at that read or on
// request, not into the clipboard the target will read. Texts are pasted one at a time, in the order given. Main thread
// only.
class TextInjector final : public QObject {
    Q_OBJECT

public:
    // `copiedToClipboard`: no window had the focus (or the keys could not
    // be sent), the text is on the clipboard. `keyHeld`: a key was still
    // held, the text is on the clipboard. `focusMoved`: another window than
    // the one dictated into has the focus, the text is on the clipboard.
    // `clipboardTaken`: another program took the clipboard before the
    // chord; nothing was pasted and the text is not on the clipboard.
    // `ownWindowFocused`: a window of ours has the focus, the text is on the
    // clipboard. `notDelivered`: neither pasted nor copied, for want of a
    // clipboard.
    enum class Outcome {
        pasted,
        copiedToClipboard,
        notDelivered,
        keyHeld,
        focusMoved,
        clipboardTaken,
        ownWindowFocused
    };
    using OutcomeHandler = std::function<void(Outcome)>;

    // The earliest restore after the chord.
    static constexpr std::chrono::milliseconds kRestoreDelay{1000};
    // After the target's last read, for a read of a second format.
    static constexpr std::chrono::milliseconds kReadSettle{300};
    // A target that never reads gets the restore this long after the chord.
    static constexpr std::chrono::milliseconds kReadLimit{10000};
    static constexpr std::chrono::milliseconds kModifierWaitLimit{2000};
    static constexpr std::chrono::milliseconds kModifierPoll{15};
    // How long the earlier clipboard is kept for a target that did not read.
    static constexpr std::chrono::minutes kKeepEarlierFor{5};

    TextInjector(Clipboard& clipboard, InputInjector& input, Clock& clock, QObject* parent = nullptr);
    ~TextInjector() override;

    // Returns at once; `done` gets the outcome once it is known: when the
    // chord has gone out, the text was left on the clipboard, or there is
    // no clipboard to put it on. An empty
    // text (or one of control characters only) touches nothing and is
    // `copiedToClipboard` at once. The chord waits (polling, up to 2 s)
    // until no modifier key is physically held, since a still-held Alt
    // would turn Ctrl+V into Ctrl+Alt+V. `target` is the window the text
    // was spoken into (focusedWindow()); empty when not known.
    //
    // `delivery` is the way asked for this text: `asChosen` pastes or types
    // as the typing choice (setTyping()) says; `paste` pastes (typing only
    // where no paste can work, when that is chosen); `type` types where a
    // typer can (and pastes where it cannot); `copyOnly` puts the text on
    // the clipboard and leaves it there, with no paste keys
    // (`copiedToClipboard`).
    enum class Delivery { asChosen, paste, type, copyOnly };
    void insert(const QString& text, OutcomeHandler done = {}, const QString& target = {},
                Delivery delivery = Delivery::asChosen);

    // The window that has the focus now, as insert() takes it; empty when
    // none has or the backend cannot tell.
    QString focusedWindow();

    // Says which key is the dictation key while it is down (its evdev
    // code), nothing while it is up.
    void setDictationKey(std::function<std::optional<int>()> heldKey) { m_dictationKeyHeld = std::move(heldKey); }

    // Whether another text is on its way (a dictation recording or being
    // transcribed): the user's clipboard then comes back once, after the
    // last paste of the run, put off for at most kMoreToComeLimit.
    void setMoreToCome(std::function<bool()> moreToCome) { m_moreToCome = std::move(moreToCome); }
    static constexpr std::chrono::milliseconds kMoreToComeLimit{10000};
    static constexpr std::chrono::milliseconds kMoreToComePoll{100};

    // The user's earlier clipboard is kept back from a target that has not
    // read yet (see above).
    bool keepsEarlierClipboard() const { return !m_keptBack.isEmpty(); }
    // Puts the kept clipboard back now, whatever is on the clipboard.
    void restoreKeptClipboard();

    // `text` without control characters other than line feeds and tabs
    // (ESC, BEL, ^C, DEL, C1 controls, ...), so that a transcript can never
    // drive a terminal, and without the bidirectional embedding, override
    // and isolate controls (U+202A–U+202E, U+2066–U+2069), so that it reads
    // as it is; CR LF and lone CRs become line feeds.
    static QString pasteable(const QString& text);

    // When texts are typed instead of pasted: always, or only where no
    // paste can work (no paste keys, no clipboard).
    struct Typing {
        bool always = false;
        bool whenPasteFails = false;
    };
    // Types through `typer` as `choice` says at each text (never into a
    // window of our own, and never without a focused window, where the
    // paste's rules apply); the clipboard is left alone then. A typer that
    // cannot type at all hands the text back to the paste.
    void setTyping(std::shared_ptr<TextTyper> typer, std::function<Typing()> choice);
    // Window classes and app ids (compared without case) that get the
    // terminal paste keys, besides the terminals the focus query knows.
    void setTerminalApps(std::function<QStringList()> apps) { m_terminalApps = std::move(apps); }

signals:
    // Formats of the user's clipboard too large to be kept while the text
    // is pasted: they do not come back.
    void clipboardNotKept(const QStringList& formats);
    // Typing ended before the whole text went out: the user pressed a key,
    // the focus moved, or the keys could not be sent.
    void typingStopped(qsizetype typed, qsizetype total);
    // The paste keys could not be sent (the text stayed on the clipboard,
    // where there is one); `advice` says how to make that possible on this
    // desktop.
    void pasteUnavailable(const QString& advice);
    // A paste chord is about to go out (its keys are ours, not the user's).
    void sendingChord(InputInjector::Chord chord);
    // The earlier clipboard is now kept back, or no longer.
    void keptClipboardChanged(bool kept);

private:
    struct Job {
        QString text;
        OutcomeHandler done;
        QString target;
        Delivery delivery = Delivery::asChosen;
        bool typingTried = false;
    };
    // A selection to give back: the user's contents and the state of ours
    // that must still hold for the restore to run.
    struct Earlier {
        Clipboard::Selection selection;
        ClipboardSnapshot snapshot;
        Clipboard::Mark mark;
    };
    struct Paste;

    void startNext();
    void run(Job job);
    // Types the job's text when that is asked for and can be done here.
    bool typeInstead(Job& job, const InputInjector::Capabilities& can);
    void leaveOnClipboard(Job job, const QString& why, bool sendChord, Outcome outcome = Outcome::copiedToClipboard);
    void takeSnapshots(std::shared_ptr<Paste> paste);
    void write(std::shared_ptr<Paste> paste);
    void whenModifiersReleased(qint64 deadlineMs, std::function<void(bool released)> then);
    // The chord, once the desktop holds our text.
    void pasteNow(std::shared_ptr<Paste> paste);
    static Clipboard::Mark markOf(const Paste& paste, Clipboard::Selection selection);
    // The user's list of terminals names this window.
    bool namedByUser(const QString& windowClass) const;
    void handOver(std::shared_ptr<Paste> paste);
    // Our text stays on the selections the paste wrote; the others' earlier
    // contents still go back.
    void keepOnClipboard(std::shared_ptr<Paste> paste, const QString& why, Outcome outcome);
    // Our text is still on every selection the paste wrote.
    bool stillOurs(const Paste& paste);
    void sendChord(InputInjector::Chord chord, InputInjector::ChordSent sent);
    // The target has not read: the earlier clipboard is kept back.
    void keepBack(std::shared_ptr<Paste> paste);
    void dropKeptBack();
    QString adviceWhenUnsent() const;
    void finishJob();
    void restoreEarlier();

    Clipboard& m_clipboard;
    InputInjector& m_input;
    Clock& m_clock;
    std::deque<Job> m_queue;
    // A job runs, and its text may still be read by its target.
    bool m_busy = false;
    // The paste running, until it hands over.
    std::shared_ptr<Paste> m_current;
    // What the last paste gives back, and when.
    QList<Earlier> m_earlier;
    std::unique_ptr<Timer> m_restoreTimer;
    std::function<std::optional<int>()> m_dictationKeyHeld;
    std::function<bool()> m_moreToCome;
    // Until when the restore may still wait for the next text (0: it has
    // not waited yet).
    qint64 m_restoreWaitsUntilMs = 0;
    // Kept back from a target that has not read, with its paste, whose late
    // read puts it back.
    QList<Earlier> m_keptBack;
    std::shared_ptr<Paste> m_keptPaste;
    std::unique_ptr<Timer> m_keptTimer;
    std::shared_ptr<TextTyper> m_typer;
    std::function<Typing()> m_typing;
    std::function<QStringList()> m_terminalApps;
};

}  // namespace sayvane
