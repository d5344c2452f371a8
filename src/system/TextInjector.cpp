#include "system/TextInjector.h"

#include "config/Log.h"
#include "core/Clock.h"

#include <QPointer>

namespace sayvane {

using Selection = Clipboard::Selection;

// One paste on its way: the selections it writes, the user's contents to
// give back afterwards, and what is known about the target's reading.
struct TextInjector::Paste {
    Job job;
    InputInjector::Chord chord = InputInjector::Chord::ctrlV;
    QList<Selection> selections;
    // The selection the chord pastes from.
    Selection pasted = Selection::clipboard;
    QList<Earlier> earlier;
    // The state of each selection right after our write.
    QList<QPair<Selection, Clipboard::Mark>> marks;
    int snapshotsPending = 0;
    bool chordSent = false;
    // The target has read the pasted selection since the chord.
    bool readSeen = false;
    qint64 chordAtMs = 0;
    bool handedOver = false;
    std::unique_ptr<Timer> handover;
};

namespace {

void report(const TextInjector::OutcomeHandler& done, TextInjector::Outcome outcome)
{
    if (done)
        done(outcome);
}

}  // namespace

TextInjector::TextInjector(Clipboard& clipboard, InputInjector& input, Clock& clock, QObject* parent)
    : QObject(parent), m_clipboard(clipboard), m_input(input), m_clock(clock), m_restoreTimer(clock.createTimer())
{
    m_restoreTimer->setSingleShot(true);
    m_restoreTimer->setCallback([this] { restoreEarlier(); });
    m_keptTimer = clock.createTimer();
    m_keptTimer->setSingleShot(true);
    m_keptTimer->setCallback([this] {
        Log::log(QStringLiteral("insert: the earlier clipboard kept back from a target that never read is dropped"));
        dropKeptBack();
    });
}

TextInjector::~TextInjector() = default;

QString TextInjector::pasteable(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch == u'\r') {
            if (i + 1 >= text.size() || text[i + 1] != u'\n')
                clean += u'\n';
            continue;
        }
        // The bidirectional embeddings, overrides and isolates would make
        // the pasted text read otherwise than it is ("Trojan Source").
        const bool bidi = (ch >= 0x202a && ch <= 0x202e) || (ch >= 0x2066 && ch <= 0x2069);
        const bool control = ch < 0x20 || (ch >= 0x7f && ch <= 0x9f) || bidi;
        if (!control || ch == u'\n' || ch == u'\t')
            clean += text[i];
    }
    return clean;
}

void TextInjector::insert(const QString& text, OutcomeHandler done, const QString& target, Delivery delivery)
{
    const QString clean = pasteable(text);
    if (clean.isEmpty()) {
        report(done, Outcome::copiedToClipboard);
        return;
    }
    m_queue.push_back({clean, std::move(done), target, delivery});
    startNext();
}

QString TextInjector::focusedWindow()
{
    if (!m_input.capabilities().queryFocus)
        return {};
    const InputInjector::Focus focus = m_input.focusedWindow();
    return focus.exists ? focus.window : QString();
}

void TextInjector::startNext()
{
    if (m_busy || m_queue.empty())
        return;
    m_busy = true;
    Job job = std::move(m_queue.front());
    m_queue.pop_front();
    run(std::move(job));
}

void TextInjector::setTyping(std::shared_ptr<TextTyper> typer, std::function<Typing()> choice)
{
    m_typer = std::move(typer);
    m_typing = std::move(choice);
}

bool TextInjector::typeInstead(Job& job, const InputInjector::Capabilities& can)
{
    if (job.typingTried || job.delivery == Delivery::copyOnly || !m_typer || !m_typer->backendInfo().isAvailable())
        return false;
    Typing typing = m_typing ? m_typing() : Typing{};
    if (job.delivery != Delivery::asChosen)
        typing.always = job.delivery == Delivery::type;
    const bool pasteFails = !can.sendChord || !m_clipboard.backendInfo().isAvailable();
    if (!typing.always && !(typing.whenPasteFails && pasteFails))
        return false;
    if (can.queryFocus) {
        const InputInjector::Focus focus = m_input.focusedWindow();
        if (!focus.exists || focus.isOurs)
            return false;
    }
    job.typingTried = true;
    QPointer<TextInjector> self(this);
    auto pending = std::make_shared<Job>(std::move(job));
    m_typer->type(pending->text, [self, pending](const TextTyper::Result& result) {
        if (!self)
            return;
        if (result.end == TextTyper::Result::End::failed && result.typed == 0) {
            Log::log(QStringLiteral("insert: the text could not be typed — pasting it instead"));
            self->run(std::move(*pending));
            return;
        }
        if (result.end == TextTyper::Result::End::finished)
            Log::log(QStringLiteral("insert: typed %1 characters").arg(result.total));
        else
            emit self->typingStopped(result.typed, result.total);
        report(pending->done, Outcome::pasted);
        self->finishJob();
    });
    return true;
}

void TextInjector::run(Job job)
{
    // Asked once: an injector may have to look at every keyboard to answer.
    const InputInjector::Capabilities can = m_input.capabilities();
    if (typeInstead(job, can))
        return;
    const BackendInfo clipboard = m_clipboard.backendInfo();
    if (!clipboard.isAvailable()) {
        // A chord would paste whatever another program copied: nothing is
        // sent. Said before the outcome, so the outcome's reader knows why.
        if (!can.sendChord)
            emit pasteUnavailable(adviceWhenUnsent());
        Log::log(QStringLiteral("insert: no clipboard here (") + clipboard.unavailableReason
                 + QStringLiteral(") — nothing pasted, transcript kept in the history only"));
        report(job.done, Outcome::notDelivered);
        finishJob();
        return;
    }
    if (job.delivery == Delivery::copyOnly) {
        leaveOnClipboard(std::move(job), QStringLiteral("insert: copy only, as asked — left transcript on clipboard"),
                         false);
        return;
    }
    // Ask before the clipboard is touched. A focus the backend cannot ask
    // for counts as a focused window.
    InputInjector::Focus focus;
    if (can.queryFocus)
        focus = m_input.focusedWindow();
    else
        focus.exists = true;
    if (!can.sendChord) {
        // Said before the outcome, so the outcome's reader knows why.
        emit pasteUnavailable(adviceWhenUnsent());
        leaveOnClipboard(std::move(job),
                         QStringLiteral("insert: the paste keys cannot be sent here — left transcript on clipboard"),
                         false);
        return;
    }
    if (!focus.exists) {
        leaveOnClipboard(std::move(job),
                         QStringLiteral("insert: no focused text element — left transcript on clipboard"), true);
        return;
    }
    if (focus.isOurs) {
        leaveOnClipboard(
            std::move(job),
            QStringLiteral("insert: the focus is in a window of Sayvane's own — left transcript on clipboard"), false,
            Outcome::ownWindowFocused);
        return;
    }
    if (!job.target.isEmpty() && !focus.window.isEmpty() && focus.window != job.target) {
        leaveOnClipboard(std::move(job),
                         QStringLiteral("insert: the window dictated into is no longer in front — left transcript on "
                                        "clipboard"),
                         false, Outcome::focusMoved);
        return;
    }

    auto paste = std::make_shared<Paste>();
    paste->job = std::move(job);
    paste->chord = focus.pasteChord;
    if (paste->chord == InputInjector::Chord::ctrlV && m_terminalApps && namedByUser(focus.windowClass))
        paste->chord = InputInjector::Chord::ctrlShiftV;
    paste->selections = {Selection::clipboard};
    if (paste->chord == InputInjector::Chord::shiftInsert) {
        // The xterm family pastes PRIMARY; the clipboard gets the text too.
        paste->pasted = Selection::primary;
        paste->selections << Selection::primary;
    }
    // A restore still pending from the paste before: what it would give
    // back is the user's, as long as our text is still there. A selection
    // written by someone since is the user's now and is copied afresh.
    m_restoreTimer->stop();
    // So is what was kept back from a target that did not read.
    if (!m_keptBack.isEmpty()) {
        m_earlier << m_keptBack;
        dropKeptBack();
    }
    for (const Earlier& earlier : std::as_const(m_earlier)) {
        if (!paste->selections.contains(earlier.selection) || m_clipboard.stillOurs(earlier.mark, earlier.selection))
            paste->earlier << earlier;
    }
    m_earlier.clear();
    m_restoreWaitsUntilMs = 0;
    m_current = paste;
    takeSnapshots(paste);
}

void TextInjector::takeSnapshots(std::shared_ptr<Paste> paste)
{
    QList<Selection> needed;
    for (Selection selection : std::as_const(paste->selections)) {
        const bool adopted = std::any_of(paste->earlier.cbegin(), paste->earlier.cend(),
                                         [selection](const Earlier& e) { return e.selection == selection; });
        if (!adopted)
            needed << selection;
    }
    if (needed.isEmpty()) {
        write(paste);
        return;
    }
    paste->snapshotsPending = int(needed.size());
    QPointer<TextInjector> self(this);
    for (Selection selection : needed) {
        m_clipboard.snapshot(selection, [self, paste, selection](ClipboardSnapshot snapshot) {
            if (!self)
                return;
            if (!snapshot.tooLarge().isEmpty())
                emit self->clipboardNotKept(snapshot.tooLarge());
            if (!self)
                return;
            paste->earlier << Earlier{selection, std::move(snapshot), {}};
            if (--paste->snapshotsPending == 0)
                self->write(paste);
        });
    }
}

void TextInjector::write(std::shared_ptr<Paste> paste)
{
    const std::weak_ptr<Paste> weak = paste;
    for (Selection selection : std::as_const(paste->selections)) {
        Clipboard::ReadHandler onRead;
        if (selection == paste->pasted) {
            QPointer<TextInjector> self(this);
            onRead = [self, weak] {
                const auto read = weak.lock();
                if (!self || !read || !read->chordSent)
                    return;  // a read before the chord is not the target's
                read->readSeen = true;
                if (!read->handedOver) {
                    read->handover->start(kReadSettle);
                } else if (self->m_keptPaste == read) {
                    // The late reader has it now: the earlier clipboard goes back.
                    Log::log(QStringLiteral("insert: the target read the text late — the earlier clipboard goes back"));
                    self->m_earlier << self->m_keptBack;
                    self->dropKeptBack();
                    self->m_restoreTimer->start(kReadSettle);
                }
            };
        }
        const Clipboard::Mark mark = m_clipboard.setText(paste->job.text, selection, std::move(onRead));
        paste->marks.append({selection, mark});
        for (Earlier& earlier : paste->earlier) {
            if (earlier.selection == selection)
                earlier.mark = mark;
        }
    }
    paste->handover = m_clock.createTimer();
    paste->handover->setSingleShot(true);
    paste->handover->setCallback([this, weak] {
        if (const auto handed = weak.lock())
            handOver(handed);
    });

    whenModifiersReleased(m_clock.monotonicMs() + kModifierWaitLimit.count(), [this, paste](bool released) {
        if (!released) {
            keepOnClipboard(paste,
                            QStringLiteral("insert: a modifier key is still held — left transcript on clipboard"),
                            Outcome::keyHeld);
            return;
        }
        // The chord follows the desktop's own clipboard: where it takes our
        // text over in its own time (XWayland), a chord sent before would
        // paste what was there before.
        const Clipboard::Mark pastedMark = markOf(*paste, paste->pasted);
        QPointer<TextInjector> self(this);
        m_clipboard.whenConfirmed(pastedMark, paste->pasted, [self, paste](bool confirmed) {
            if (!self)
                return;
            if (!confirmed)
                Log::log(QStringLiteral("insert: the desktop did not confirm it holds our text within %1 ms — "
                                        "pasting anyway")
                             .arg(Clipboard::kConfirmLimit.count()));
            self->pasteNow(paste);
        });
    });
}

void TextInjector::pasteNow(std::shared_ptr<Paste> paste)
{
    // The chord pastes whatever the clipboard holds now: never another
    // program's copy.
    if (!stillOurs(*paste)) {
        keepOnClipboard(paste,
                        QStringLiteral("insert: another program took the clipboard before the paste — nothing "
                                       "pasted"),
                        Outcome::clipboardTaken);
        return;
    }
    // A read that comes while the chord is on its way is the target's.
    paste->chordSent = true;
    paste->chordAtMs = m_clock.monotonicMs();
    QPointer<TextInjector> self(this);
    sendChord(paste->chord, [self, paste](bool sent) {
        if (!self)
            return;
        if (!sent && !paste->handedOver) {
            paste->chordSent = false;
            emit self->pasteUnavailable(self->adviceWhenUnsent());
            if (!self)
                return;
            self->keepOnClipboard(
                paste, QStringLiteral("insert: the paste keys could not be sent — left transcript on clipboard"),
                Outcome::copiedToClipboard);
            return;
        }
        report(paste->job.done, Outcome::pasted);
        // Without word of the target's reads the text gets its second;
        // otherwise the restore waits for the read, up to the limit. A
        // read may have come while the chord was on its way.
        if (!paste->handedOver && !paste->handover->isActive())
            paste->handover->start(self->m_clipboard.reportsReads() ? kReadLimit : kRestoreDelay);
    });
}

bool TextInjector::namedByUser(const QString& windowClass) const
{
    if (windowClass.isEmpty())
        return false;
    // An X11 class comes as "instance/class": either part, or both, names it.
    const qsizetype slash = windowClass.indexOf(QLatin1Char('/'));
    const QStringList names = slash < 0 ? QStringList{windowClass}
                                        : QStringList{windowClass, windowClass.left(slash), windowClass.mid(slash + 1)};
    const QStringList apps = m_terminalApps();
    return std::any_of(names.cbegin(), names.cend(),
                       [&apps](const QString& name) { return apps.contains(name, Qt::CaseInsensitive); });
}

Clipboard::Mark TextInjector::markOf(const Paste& paste, Selection selection)
{
    for (const auto& [marked, mark] : paste.marks) {
        if (marked == selection)
            return mark;
    }
    return {};
}

QString TextInjector::adviceWhenUnsent() const
{
    const QString advice = m_input.chordAdvice();
    return advice.isEmpty() ? tr("The paste keys could not be sent to the focused window.") : advice;
}

bool TextInjector::stillOurs(const Paste& paste)
{
    return std::all_of(paste.marks.cbegin(), paste.marks.cend(),
                       [this](const auto& mark) { return m_clipboard.stillOurs(mark.second, mark.first); });
}

void TextInjector::sendChord(InputInjector::Chord chord, InputInjector::ChordSent sent)
{
    emit sendingChord(chord);
    m_input.sendChordThen(chord, std::move(sent));
}

void TextInjector::keepOnClipboard(std::shared_ptr<Paste> paste, const QString& why, Outcome outcome)
{
    Log::log(why);
    // Whatever kept the chord back, a text that is no longer there was not
    // left on the clipboard.
    if (outcome != Outcome::clipboardTaken && !stillOurs(*paste)) {
        Log::log(QStringLiteral("insert: another program took the clipboard meanwhile — the text is not on it"));
        outcome = Outcome::clipboardTaken;
    }
    paste->handover->stop();
    for (const Earlier& earlier : std::as_const(paste->earlier)) {
        if (!paste->selections.contains(earlier.selection))
            m_earlier << earlier;
    }
    if (!m_earlier.isEmpty())
        m_restoreTimer->start(kRestoreDelay);
    m_current.reset();
    report(paste->job.done, outcome);
    finishJob();
}

void TextInjector::handOver(std::shared_ptr<Paste> paste)
{
    // The target has what it needs: the next text may take the clipboard,
    // and the user's contents go back no earlier than a second after the
    // chord.
    paste->handedOver = true;
    m_current.reset();
    if (m_clipboard.reportsReads() && !paste->readSeen) {
        keepBack(paste);
        finishJob();
        return;
    }
    m_earlier = paste->earlier;
    const qint64 wait = paste->chordAtMs + kRestoreDelay.count() - m_clock.monotonicMs();
    if (wait > 0)
        m_restoreTimer->start(std::chrono::milliseconds(wait));
    else
        restoreEarlier();
    finishJob();
}

void TextInjector::keepBack(std::shared_ptr<Paste> paste)
{
    // It may still read: what it reads must be the text, never the user's
    // earlier clipboard (often a password).
    Log::log(QStringLiteral("insert: the target has not read the text in time — the earlier clipboard is kept back, "
                            "not put where a late read would paste it"));
    for (const Earlier& earlier : std::as_const(paste->earlier)) {
        if (earlier.selection == paste->pasted)
            m_keptBack << earlier;
        else
            m_earlier << earlier;
    }
    if (!m_earlier.isEmpty())
        restoreEarlier();
    if (m_keptBack.isEmpty())
        return;
    m_keptPaste = paste;
    m_keptTimer->start(kKeepEarlierFor);
    emit keptClipboardChanged(true);
}

void TextInjector::dropKeptBack()
{
    const bool was = !m_keptBack.isEmpty();
    m_keptBack.clear();
    m_keptPaste.reset();
    m_keptTimer->stop();
    if (was)
        emit keptClipboardChanged(false);
}

void TextInjector::restoreKeptClipboard()
{
    const QList<Earlier> kept = m_keptBack;
    dropKeptBack();
    for (const Earlier& e : kept) {
        if (e.snapshot.isEmpty() && !e.snapshot.isComplete())
            continue;
        m_clipboard.restore(e.snapshot, e.selection);
    }
    if (!kept.isEmpty())
        Log::log(QStringLiteral("insert: the earlier clipboard put back on request"));
}

void TextInjector::leaveOnClipboard(Job job, const QString& why, bool sendChord, Outcome outcome)
{
    Log::log(why);
    m_clipboard.setText(job.text);
    // The text stays on the clipboard: nothing of it goes back.
    m_earlier.removeIf([](const Earlier& earlier) { return earlier.selection == Selection::clipboard; });
    if (!sendChord) {
        report(job.done, outcome);
        finishJob();
        return;
    }
    // The chord goes out all the same, as it would by hand.
    whenModifiersReleased(m_clock.monotonicMs() + kModifierWaitLimit.count(),
                          [this, done = std::move(job.done), outcome](bool released) {
                              if (released)
                                  this->sendChord(InputInjector::Chord::ctrlV, {});
                              report(done, outcome);
                              finishJob();
                          });
}

void TextInjector::whenModifiersReleased(qint64 deadlineMs, std::function<void(bool released)> then)
{
    // Polls on timers, so the main thread keeps running.
    if (!m_input.anyModifierHeld()) {
        then(true);
        return;
    }
    const std::optional<int> dictationKey = m_dictationKeyHeld ? m_dictationKeyHeld() : std::nullopt;
    if (dictationKey && !m_input.otherModifierHeld(*dictationKey)) {
        // The dictation key, down for the next dictation, is not stuck: the
        // text waits for its release however long it is held, and any other
        // modifier still down then gets the usual time.
        deadlineMs = std::max(deadlineMs, m_clock.monotonicMs() + kModifierWaitLimit.count());
    } else if (m_clock.monotonicMs() >= deadlineMs) {
        then(false);
        return;
    }
    m_clock.singleShot(kModifierPoll, this, [this, deadlineMs, then = std::move(then)]() mutable {
        whenModifiersReleased(deadlineMs, std::move(then));
    });
}

void TextInjector::finishJob()
{
    m_busy = false;
    startNext();
}

void TextInjector::restoreEarlier()
{
    if (m_moreToCome && !m_earlier.isEmpty() && m_moreToCome()) {
        const qint64 now = m_clock.monotonicMs();
        if (m_restoreWaitsUntilMs == 0)
            m_restoreWaitsUntilMs = now + kMoreToComeLimit.count();
        if (now < m_restoreWaitsUntilMs) {
            m_restoreTimer->start(kMoreToComePoll);
            return;
        }
    }
    m_restoreWaitsUntilMs = 0;
    const QList<Earlier> earlier = std::exchange(m_earlier, {});
    for (const Earlier& e : earlier) {
        // Someone has used the selection since: the new contents win.
        if (!m_clipboard.stillOurs(e.mark, e.selection))
            continue;
        if (e.snapshot.isEmpty() && !e.snapshot.isComplete()) {
            // Nothing of it could be read: better our text than nothing.
            Log::log(QStringLiteral("insert: the earlier clipboard could not be read — left transcript on clipboard"));
            continue;
        }
        m_clipboard.restore(e.snapshot, e.selection);
    }
}

}  // namespace sayvane
