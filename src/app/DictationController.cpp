#include "app/DictationController.h"

#include "app/DeliveredRecordings.h"
#include "app/ProfileChooser.h"
#include "app/TranscriberProblem.h"
#include "app/WaitTimes.h"
#include "audio/RecorderControl.h"
#include "config/ConfigStore.h"
#include "config/Log.h"
#include "core/Clock.h"
#include "core/PlatformTexts.h"
#include "core/RecentWindows.h"
#include "system/HotkeyMonitor.h"
#include "transcription/FallbackTranscriber.h"
#include "transcription/TranscriptCleaner.h"
#include "ui/RecordingIndicator.h"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <utility>

namespace sayvane {

namespace {

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString oneDecimal(double value) { return QString::asprintf("%.1f", value); }

}  // namespace

DictationController::DictationController(Parts parts, Shell shell, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)), m_shell(std::move(shell))
{
    // A microphone that goes away mid-dictation ends it with what was said.
    QPointer<DictationController> self(this);
    m_parts.recorder.setCaptureLostHandler([self] {
        if (self)
            self->handleMicrophoneStopped();
    });
    connect(&m_parts.injector, &TextInjector::clipboardNotKept, this, [this](const QStringList& formats) {
        alert(tr("Your clipboard could not be kept"),
              tr("It held %1, too large for Sayvane to keep while it pastes (over 256 MB). After the paste that "
                 "part of it is gone.")
                  .arg(formats.join(QStringLiteral(", "))));
    });
    // Said once for each reason: how this desktop can be made to take the
    // paste keys.
    connect(&m_parts.injector, &TextInjector::pasteUnavailable, this, [this](const QString& advice) {
        // Comes just before the outcome of the paste it is about.
        m_pasteKeysFailed = true;
        if (m_pasteAdviceGiven.contains(advice))
            return;
        m_pasteAdviceGiven.insert(advice);
        QString body = advice;
        if (!body.isEmpty())
            body[0] = body[0].toUpper();
        alert(tr("Sayvane could not paste the text"), body);
    });
    // Our own paste keys are not the user's: not a key pressed early in a
    // hold, not Escape, not the dictation key.
    connect(&m_parts.injector, &TextInjector::sendingChord, this,
            [this](InputInjector::Chord chord) { m_parts.hotkey.expectOwnKeys(InputInjector::evdevCodesOf(chord)); });
    // The dictation key held for the next dictation holds a ready text back
    // until its release; it is not a stuck modifier.
    // The user's clipboard comes back after the last text of a run.
    m_parts.injector.setMoreToCome([this] { return isListening() || !m_places.empty(); });
    m_pieces = std::make_unique<PieceTranscriber>(
        m_parts.clock, m_parts.recorder,
        [self](const AudioClip& clip, const Config& config, const TranscriptionRequest& request,
               EngineControl::Completion done) {
            if (!self)
                return;
            if (config.provider == TranscriptionProvider::local)
                self->m_parts.engine().transcribe(clip, request, std::move(done));
            else if (self->m_shell.transcribeRemote)
                self->m_shell.transcribeRemote(clip, config, request, std::move(done));
        });
    m_pieces->onTextSoFar = [self](const QString& text) {
        if (self && self->m_isDictating && self->m_parts.store.config().showWordsAsTheyCome)
            self->m_parts.indicator.showWordsSoFar(text);
    };

    HotkeyMonitor* hotkey = &m_parts.hotkey;
    m_parts.injector.setDictationKey([hotkey]() -> std::optional<int> { return hotkey->heldCode(); });
}

DictationController::~DictationController()
{
    m_parts.injector.setMoreToCome({});
    m_parts.injector.setDictationKey({});
}

void DictationController::connectHotkey()
{
    HotkeyMonitor* hotkey = &m_parts.hotkey;
    connect(hotkey, &HotkeyMonitor::pressed, this, [this, hotkey] {
        // Each binding has its mode; the trigger's press takes the setting's.
        const ActivationMode mode = hotkey->pressMode().value_or(m_parts.store.config().activationMode);
        // Any press ends a toggled dictation.
        if (m_isDictating && (mode == ActivationMode::toggle || m_mode == ActivationMode::toggle))
            finish();
        else
            beginIn(mode);
    });
    connect(hotkey, &HotkeyMonitor::released, this, &DictationController::hotkeyReleased);
    connect(hotkey, &HotkeyMonitor::escapePressed, this, [this] {
        if (isListening()) {
            cancel();
            m_parts.indicator.showTransient(tr("Cancelled"));
        }
    });
    connect(hotkey, &HotkeyMonitor::toggled, this, &DictationController::toggle);
    connect(hotkey, &HotkeyMonitor::interrupted, this, &DictationController::dropInterruptedHold);
}

bool DictationController::startHotkey()
{
    if (m_parts.hotkey.start())
        return true;
    alert(tr("Could not listen for the hotkey"), PlatformTexts::keyListenerFailed());
    return false;
}

void DictationController::hotkeyReleased()
{
    if (m_mode == ActivationMode::hold)
        finish();
}

void DictationController::toggle()
{
    if (m_isDictating)
        finish();
    else
        beginIn(ActivationMode::toggle);
}

void DictationController::begin() { beginIn(m_parts.store.config().activationMode); }

void DictationController::beginIn(ActivationMode mode)
{
    if (m_isDictating)
        return;
    // A local engine that is starting, idle or being started again after a
    // crash takes the request once it is up, so the user may speak meanwhile.
    if (const auto problem = TranscriberProblem::of(m_parts.store.config(), m_parts.engine())) {
        if (m_shell.beep)
            m_shell.beep();
        explainNotReady(*problem);
        return;
    }
    const Config& config = m_parts.store.config();
    if (config.provider == TranscriptionProvider::local && m_parts.engine().state() == EngineControl::State::idle)
        m_parts.engine().start();

    m_pressStartedMs = m_parts.clock.monotonicMs();
    m_isDictating = true;
    m_mode = mode;
    m_windowClass = focusedWindowClass();

    RecorderControl& recorder = m_parts.recorder;
    if (const auto error = recorder.start()) {
        m_isDictating = false;
        Log::log(QStringLiteral("audio: recording failed to start — ") + error->localizedDescription());
        alert(tr("Could not start recording"), error->localizedDescription());
        return;
    }
    reportMissingSource();

    QPointer<DictationController> self(this);
    m_parts.indicator.setPressAgainToStop(m_mode == ActivationMode::toggle);
    m_parts.indicator.show(RecordingIndicator::Mode::Listening,
                           [self]() -> float { return self ? self->m_parts.recorder.currentLevel() : 0.0f; });
    setRecordingIcon(true);
    m_parts.hotkey.escapeEnabled = true;
    playCue(CuePlayer::Cue::start);

    if (m_mode == ActivationMode::toggle) {
        const double cap = m_parts.store.config().maxDictationSeconds;
        m_maxDurationTimer = m_parts.clock.createTimer();
        m_maxDurationTimer->setSingleShot(true);
        m_maxDurationTimer->setCallback([self, cap] {
            if (!self || !self->m_isDictating)
                return;
            Log::log(QStringLiteral("dictation: auto-stopped at %1s cap").arg(static_cast<qint64>(cap)));
            self->finish();
        });
        m_maxDurationTimer->start(std::chrono::milliseconds(static_cast<qint64>(std::max(0.0, cap) * 1000.0)));
    }
    // Once the pill is up: the settings of the window spoken into say
    // whether the dictation goes out in pieces.
    m_pieces->begin(ProfileChooser::forWindow(m_parts.store.config(), m_windowClass));
}

void DictationController::finish()
{
    if (!m_isDictating)
        return;
    endListening(CuePlayer::Cue::stop);

    const double held = m_pressStartedMs ? (m_parts.clock.monotonicMs() - *m_pressStartedMs) / 1000.0 : 0.0;
    m_releasedMs = m_parts.clock.monotonicMs();
    // The recorder hands the recording over once everything said up to the
    // release (and the tail after it) is in; that may be at once.
    const int finishing = ++m_finishes;
    m_pendingFinish = finishing;
    // Taken now: a press during the tail may start another mode.
    const bool holdMode = m_mode == ActivationMode::hold;
    // The text goes where it was spoken: the window in front now.
    const QString target = m_parts.injector.focusedWindow();
    const QString windowClass = m_windowClass;
    // The tail is part of the dictation: Escape still cancels it.
    m_parts.hotkey.escapeEnabled = true;
    QPointer<DictationController> self(this);
    m_parts.recorder.finish(keepListeningSeconds(),
                            [self, held, holdMode, finishing, target, windowClass](RecordedAudio recording) {
                                if (self)
                                    self->recordingFinished(recording, holdMode ? std::optional(held) : std::nullopt,
                                                            finishing, target, windowClass);
                            });
}

double DictationController::keepListeningSeconds() const
{
    const double seconds = m_parts.store.config().keepListeningSeconds;
    return std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1.0) : 0.0;
}

void DictationController::recordingFinished(const RecordedAudio& recording, std::optional<double> heldKey,
                                            int finishing, const QString& target, const QString& windowClass)
{
    if (m_pendingFinish != finishing)
        return;  // discarded while it was taking its tail
    m_pendingFinish.reset();
    // Dropped unless the recording goes to transcription below.
    PieceTranscriber::Handoff pieces = m_pieces->release();
    if (!m_isDictating)
        m_parts.hotkey.escapeEnabled = false;
    // Only the request this release leads to is timed from it.
    const std::optional<qint64> released = std::exchange(m_releasedMs, std::nullopt);
    const std::vector<float>& samples = recording.samples;
    const float peak = recording.peak;
    setRecordingIcon(false);

    RecordingIndicator& indicator = m_parts.indicator;
    if (m_microphoneStoppedFinish == finishing) {
        // The key is still held: no accidental tap. What was said before the
        // microphone went is transcribed (and kept for a retry).
        if (samples.size() < static_cast<size_t>(kMinSamples) || peak < kSilencePeak) {
            indicator.showTransient(tr("Microphone stopped"));
            return;
        }
        indicator.showTransient(tr("Microphone stopped — transcribing what was said"));
        transcribe(samples, QString(), windowClass, std::move(pieces));
        return;
    }
    const Config& config = m_parts.store.config();
    if (heldKey && *heldKey < config.minHoldSeconds) {
        indicator.hide();
        return;
    }
    if (samples.size() < static_cast<size_t>(kMinSamples)) {
        tooShort();
        return;
    }
    if (peak == 0.0f) {
        indicator.hide();
        alert(tr("Sayvane can't hear anything"), PlatformTexts::silentMicrophone());
        return;
    }
    if (peak < kSilencePeak) {
        indicator.showTransient(tr("Didn't hear anything"));
        return;
    }
    indicator.show(RecordingIndicator::Mode::Transcribing);
    m_releasedMs = released;
    transcribe(samples, target, windowClass, std::move(pieces));
}

void DictationController::stopListening()
{
    m_isDictating = false;
    if (m_maxDurationTimer)
        m_maxDurationTimer->stop();
    // A released one still taking its tail can be cancelled.
    m_parts.hotkey.escapeEnabled = m_pendingFinish.has_value();
}

void DictationController::endListening(CuePlayer::Cue cue)
{
    stopListening();
    playCue(cue);
}

void DictationController::discardRecording()
{
    m_pieces->cancel();
    (void)m_parts.recorder.stop();
    setRecordingIcon(false);
    m_parts.indicator.hide();
}

void DictationController::cancel()
{
    if (m_isDictating) {
        endListening(CuePlayer::Cue::cancel);
    } else if (m_pendingFinish) {
        // A released recording taking its tail is still being dictated.
        m_pendingFinish.reset();
        m_parts.hotkey.escapeEnabled = false;
        playCue(CuePlayer::Cue::cancel);
    } else {
        return;
    }
    discardRecording();
}

void DictationController::transcribe(const AudioClip& clip, const QString& target, const QString& windowClass,
                                     PieceTranscriber::Handoff pieces)
{
    // Kept on disk before the request goes out, until its text is delivered;
    // the file and the request carry the same WAV bytes.
    std::optional<RecordingStore::Entry> kept;
    if (m_recordings) {
        kept = m_recordings->keep(clip);
        tellLowFreeSpace();
    }
    send(clip, kept ? kept->id : QString(), target, windowClass, std::move(pieces));
}

QString DictationController::focusedWindowClass() const
{
    return m_shell.focusedWindowClass ? m_shell.focusedWindowClass() : QString();
}

void DictationController::tellLowFreeSpace()
{
    const std::optional<qint64> free = m_recordings->lowFreeSpace();
    if (!free) {
        m_lowSpaceTold = false;
        return;
    }
    if (m_lowSpaceTold)
        return;
    m_lowSpaceTold = true;
    const QString amount = QLocale().formattedDataSize(*free, 1, QLocale::DataSizeSIFormat);
    Log::log(QStringLiteral("dictation: only %1 free where the recordings are kept").arg(amount));
    alert(tr("The disk is almost full"),
          tr("Only %1 is free where Sayvane keeps your recordings until their text is delivered. Failed recordings "
             "stay until you retry or delete them (Failed Recordings in the tray menu).")
              .arg(amount));
}

void DictationController::send(const AudioClip& clip, const QString& recordingId, const QString& target,
                               const QString& windowClass, PieceTranscriber::Handoff pieces)
{
    const int place = m_nextPlace++;
    // The settings of this dictation: the profile of the window it was
    // spoken into. The engine is asked for that profile's language and words.
    RecentWindows::note(windowClass);
    const AppProfile* profile = ProfileChooser::chooseFor(m_parts.store.config().profiles, windowClass);
    const Config config = ProfileChooser::applied(m_parts.store.config(), profile);
    const TranscriptionRequest request = TranscriptionRequest::of(config);
    m_places.push_back(Place{
        place, recordingId, target, false, std::nullopt, {}, QString(), config, ProfileChooser::delivery(profile), {}});
    if (!recordingId.isEmpty())
        m_inFlight.insert(recordingId);

    const double audioSeconds = clip.seconds();
    const qint64 startedMs = m_parts.clock.monotonicMs();
    // A retry has no release: its wait counts from the request.
    const qint64 releasedMs = std::exchange(m_releasedMs, std::nullopt).value_or(startedMs);
    QPointer<DictationController> self(this);
    auto completion = [self, startedMs, releasedMs, audioSeconds, place](const EngineControl::Result& result) {
        if (!self)
            return;
        // The text so far of an answer that streams, while the pill is ours
        // and the words are to be shown as they come.
        if (result.partial) {
            if (!self->m_isDictating && self->m_parts.store.config().showWordsAsTheyCome)
                self->m_parts.indicator.showTextSoFar(result.text);
            return;
        }
        if (!result.error)
            Log::log(WaitTimes::logLine({self->m_parts.clock.monotonicMs() - releasedMs, result.engineMs}));
        self->complete(result, startedMs, audioSeconds, place);
    };
    // The pieces sent while it was recorded answer for the chosen service;
    // a second service takes the whole recording.
    auto sentPieces = std::make_shared<PieceTranscriber::Handoff>(std::move(pieces));
    const auto attempt = [self, clip, request, sentPieces](const Config& config, EngineControl::Completion done) {
        if (!self)
            return;
        if (*sentPieces)
            PieceTranscriber::finish(std::exchange(*sentPieces, {}), clip, std::move(done));
        else if (config.provider == TranscriptionProvider::local)
            self->m_parts.engine().transcribe(clip, request, std::move(done));
        else if (self->m_shell.transcribeRemote)
            self->m_shell.transcribeRemote(clip, config, request, std::move(done));
    };
    FallbackTranscriber::transcribe(config, attempt, completion);
}

void DictationController::complete(const EngineControl::Result& result, qint64 startedMs, double audioSeconds,
                                   int place)
{
    const double elapsed = (m_parts.clock.monotonicMs() - startedMs) / 1000.0;
    // While a newer recording runs, the pill belongs to it.
    const bool pillIsOurs = !m_isDictating;
    RecordingIndicator& indicator = m_parts.indicator;
    const auto it =
        std::find_if(m_places.begin(), m_places.end(), [place](const Place& p) { return p.number == place; });
    const QString recordingId = it != m_places.end() ? it->recordingId : QString();
    if (it != m_places.end())
        it->answeredBy = result.answeredBy;
    if (!result.answeredBy.isEmpty())
        Log::log(QStringLiteral("dictation: answered by the second service, ") + result.answeredBy);
    const Config config = it != m_places.end() ? it->config : m_parts.store.config();

    if (result.error) {
        Log::log(QStringLiteral("dictation: failed after ") + oneDecimal(elapsed) + QStringLiteral("s — ")
                 + result.error->localizedDescription());
        if (pillIsOurs)
            indicator.hide();
        // The recording stays kept; it gives up its place in the order.
        m_inFlight.remove(recordingId);
        answer(place, std::nullopt);
        alert(tr("Transcription failed"), result.error->localizedDescription(), retryActions(recordingId));
        return;
    }

    QString text = result.text;
    if (text.isEmpty())
        Log::log(QStringLiteral("dictation: ") + oneDecimal(audioSeconds) + QStringLiteral("s audio → empty in ")
                 + oneDecimal(elapsed) + QStringLiteral("s"));
    else if (config.removeFillerWords)
        text = TranscriptCleaner::removeFillerWords(text, config.language);
    if (text.isEmpty()) {
        nothingCaught(pillIsOurs);
        forgetRecording(recordingId);
        answer(place, std::nullopt);
        return;
    }
    Log::log(QStringLiteral("dictation: ") + oneDecimal(audioSeconds) + QStringLiteral("s audio → ")
             + QString::number(graphemeCount(text)) + QStringLiteral(" chars in ") + oneDecimal(elapsed)
             + QStringLiteral("s"));
    if (it != m_places.end()) {
        it->entry.engineText = result.text;
        it->entry.seconds = audioSeconds;
        it->entry.engine = config.provider == TranscriptionProvider::local
            ? QStringLiteral("local: ") + QFileInfo(config.modelPath).fileName()
            : rawValue(config.provider) + QStringLiteral(": ") + config.effectiveRemoteModel();
    }
    // Replacements and the clean-up; the place in the spoken order waits.
    QPointer<DictationController> self(this);
    m_pipeline.process(text, config, [self, place, recordingId](const TranscriptPipeline::Output& out) {
        if (!self)
            return;
        if (out.text.trimmed().isEmpty()) {
            // Rules that wrote nothing for every word.
            self->nothingCaught(!self->m_isDictating);
            self->forgetRecording(recordingId);
            self->answer(place, std::nullopt);
            return;
        }
        self->answer(place, out.text, out.note);
    });
}

void DictationController::answer(int place, std::optional<QString> text, const QString& note)
{
    for (Place& p : m_places) {
        if (p.number == place) {
            p.answered = true;
            p.text = std::move(text);
            p.note = note;
        }
    }
    deliverInSpokenOrder();
}

void DictationController::deliverInSpokenOrder()
{
    // A text waits while an older dictation has not answered yet.
    while (!m_places.empty() && m_places.front().answered) {
        const Place done = std::move(m_places.front());
        m_places.pop_front();
        if (done.text)
            deliver(done);
    }
}

void DictationController::deliver(const Place& place)
{
    const QString& text = *place.text;
    const QString recordingId = place.recordingId;
    const QString answeredBy = place.answeredBy;
    const QString note = place.note;
    const TextInjector::Delivery delivery = place.delivery;
    // Listed before the outcome is known, which may be at once.
    const int entry = m_parts.history.add(text);
    QPointer<DictationController> self(this);
    m_parts.injector.insert(
        textToInsert(text, place.config.addSpaceAfterDictation),
        [self, recordingId, entry, answeredBy, note, delivery](TextInjector::Outcome outcome) {
            if (!self)
                return;
            if (outcome == TextInjector::Outcome::focusMoved)
                self->m_parts.history.setNote(entry, tr("not pasted: the window changed"));
            else if (outcome == TextInjector::Outcome::clipboardTaken)
                self->m_parts.history.setNote(entry, tr("not pasted: the clipboard changed"));
            // Inserted or on the clipboard: the recording has done its job.
            // Without a clipboard the history cannot give the text out (it
            // can only show it), so the recording stays kept for a retry.
            if (outcome == TextInjector::Outcome::notDelivered)
                self->m_inFlight.remove(recordingId);
            else
                self->recordingDelivered(recordingId);
            const bool keysFailed = std::exchange(self->m_pasteKeysFailed, false);
            self->tellOutcome(outcome, keysFailed, answeredBy, note, delivery);
        },
        place.target, delivery);
    HistoryEntry kept = place.entry;
    kept.text = text;
    kept.recordingId = recordingId;
    emit delivered(kept);
}

void DictationController::tellOutcome(TextInjector::Outcome outcome, bool keysFailed, const QString& answeredBy,
                                      const QString& note, TextInjector::Delivery delivery)
{
    using Outcome = TextInjector::Outcome;
    if (outcome == Outcome::focusMoved) {
        // Said even while a newer recording runs: the user looks elsewhere.
        alert(tr("Your text is on the clipboard — the window you dictated into is no longer in front"),
              tr("Paste it with Ctrl+V where it belongs, or pick it from Recent Dictations in the tray menu."));
    }
    // While a newer recording runs, the pill belongs to it.
    if (m_isDictating)
        return;
    // When the second service answered, the pill says so.
    const auto show = [&](const QString& message) {
        m_parts.indicator.showTransient(answeredBy.isEmpty() ? message : tr("%1 · by %2").arg(message, answeredBy));
    };
    switch (outcome) {
    case Outcome::pasted:
        show(note.isEmpty() ? tr("Inserted ✓") : note);
        return;
    case Outcome::notDelivered:
        show(tr("No clipboard here — the text is in the tray menu"));
        return;
    case Outcome::keyHeld:
        show(tr("A key was still held — text copied to the clipboard"));
        return;
    case Outcome::focusMoved:
        show(tr("Copied to clipboard — the window changed"));
        return;
    case Outcome::clipboardTaken:
        show(tr("The clipboard changed — nothing pasted, the text is in the tray menu"));
        return;
    case Outcome::ownWindowFocused:
        show(tr("Copied to clipboard — a Sayvane window has the focus"));
        return;
    case Outcome::copiedToClipboard:
        if (delivery == TextInjector::Delivery::copyOnly)
            show(note.isEmpty() ? tr("Copied to clipboard") : note);
        else if (keysFailed)
            show(tr("Copied to clipboard — press Ctrl+V to paste"));
        else
            show(tr("No text field — copied to clipboard"));
        return;
    }
}

void DictationController::dropInterruptedHold()
{
    // The key was used with another one (AltGr+Q, Alt+Tab): nothing of the
    // recording is kept or sent, and nothing is said.
    if (!m_isDictating)
        return;
    stopListening();
    discardRecording();
}

void DictationController::forgetRecording(const QString& recordingId)
{
    if (recordingId.isEmpty())
        return;
    m_inFlight.remove(recordingId);
    if (m_recordings)
        m_recordings->remove(recordingId);
}

void DictationController::recordingDelivered(const QString& recordingId)
{
    if (recordingId.isEmpty() || !m_recordings || !m_delivered) {
        forgetRecording(recordingId);
        return;
    }
    m_inFlight.remove(recordingId);
    m_delivered->take(*m_recordings, recordingId);
}

QList<Notice::Action> DictationController::retryActions(const QString& recordingId)
{
    if (recordingId.isEmpty() || !m_recordings)
        return {};
    QPointer<DictationController> self(this);
    return {Notice::Action{tr("Retry"), [self, recordingId] {
                               if (self)
                                   self->retryRecording(recordingId);
                           }}};
}

void DictationController::retryRecording(const QString& id)
{
    if (!m_recordings || m_inFlight.contains(id))
        return;
    const std::optional<std::vector<float>> samples = m_recordings->load(id);
    if (!samples || samples->empty()) {
        // Gone, cut short or not a recording: it is no longer offered, and
        // the user hears why nothing is transcribed.
        Log::log(QStringLiteral("dictation: the kept recording ") + id + QStringLiteral(" cannot be read"));
        m_recordings->remove(id);
        alert(tr("That recording could not be read"),
              tr("Its file is missing or damaged, so it cannot be transcribed again. It is no longer offered in "
                 "the menu."));
        return;
    }
    Log::log(QStringLiteral("dictation: retrying the kept recording ") + id);
    if (!m_isDictating)
        m_parts.indicator.show(RecordingIndicator::Mode::Transcribing);
    send(*samples, id, QString(), focusedWindowClass());
}

QList<RecordingStore::Entry> DictationController::failedRecordings() const
{
    QList<RecordingStore::Entry> failed;
    if (!m_recordings)
        return failed;
    for (const RecordingStore::Entry& entry : m_recordings->entries()) {
        if (!m_inFlight.contains(entry.id))
            failed.append(entry);
    }
    return failed;
}

void DictationController::deleteFailedRecordings()
{
    const QList<RecordingStore::Entry> failed = failedRecordings();
    for (const RecordingStore::Entry& entry : failed)
        m_recordings->remove(entry.id);
    if (!failed.isEmpty())
        Log::log(QStringLiteral("dictation: deleted %1 failed recording(s) as asked").arg(failed.size()));
}

void DictationController::noteLeftoverRecordings()
{
    if (m_recordings)
        m_recordings->removePartialWrites();
    const qsizetype left = failedRecordings().size();
    if (left > 0)
        Log::log(QStringLiteral("dictation: %1 kept recording(s) from an earlier run, offered in the menu").arg(left));
}

void DictationController::handleWake()
{
    Log::log(QStringLiteral("app: system woke from sleep"));
    if (isListening()) {
        cancel();
        m_parts.indicator.showTransient(PlatformTexts::cancelledSleep());
    }
}

void DictationController::handleInputDeviceChanged()
{
    const auto name = m_parts.recorder.defaultInputDeviceName();
    Log::log(QStringLiteral("audio: default input device changed to ") + (name ? *name : QStringLiteral("none")));
    if (isListening()) {
        cancel();
        m_parts.indicator.showTransient(tr("Cancelled — microphone changed"));
    }
}

void DictationController::handleMicrophoneStopped()
{
    if (!m_isDictating)
        return;
    Log::log(QStringLiteral("audio: the microphone stopped during a dictation — keeping what was recorded"));
    // The finish that comes next, which the recorder completes at once.
    m_microphoneStoppedFinish = m_finishes + 1;
    finish();
}

void DictationController::playCue(CuePlayer::Cue cue)
{
    if (m_parts.store.config().playSoundCues && m_shell.playCue)
        m_shell.playCue(cue);
}

void DictationController::alert(const QString& message, const QString& informative, QList<Notice::Action> actions)
{
    if (m_shell.alert)
        m_shell.alert(Notice{message, informative, std::move(actions)});
}

void DictationController::setRecordingIcon(bool recording)
{
    if (m_shell.setRecordingIcon)
        m_shell.setRecordingIcon(recording);
}

// ---------------------------------------------------------------------------
// Never silent

void DictationController::explainNotReady(const TranscriberProblem& problem)
{
    const std::optional<double> download =
        m_shell.modelDownloadProgress ? m_shell.modelDownloadProgress() : std::nullopt;
    m_parts.indicator.showTransient(problem.pillText(download));
    // A key is typed in Settings: take the user there.
    if (problem.kind == TranscriberProblem::Kind::apiKeyMissing) {
        if (m_shell.openSettingsAt)
            m_shell.openSettingsAt(problem.section);
        else if (m_shell.openSettings)
            m_shell.openSettings();
    }
}

void DictationController::tooShort() { m_parts.indicator.showTransient(tr("Too short to transcribe")); }

void DictationController::nothingCaught(bool pillIsOurs)
{
    if (pillIsOurs)
        m_parts.indicator.showTransient(tr("Didn't catch that"));
}

QString DictationController::textToInsert(const QString& text, bool addSpace) const
{
    if (addSpace && !text.endsWith(QLatin1Char(' ')))
        return text + QLatin1Char(' ');
    return text;
}

void DictationController::reportMissingSource()
{
    const QString chosen = m_parts.store.config().inputSource;
    if (!m_parts.recorder.preferredSourceMissing()) {
        m_missingSourceNoticed.clear();
        return;
    }
    if (m_missingSourceNoticed == chosen)
        return;
    m_missingSourceNoticed = chosen;
    Log::log(QStringLiteral("audio: input ") + chosen
             + QStringLiteral(" is not connected; recording from the default"));
    alert(tr("Recording from the default microphone"),
          tr("The input chosen in Settings (%1) is not connected, so Sayvane records from the system default "
             "until it is back.")
              .arg(chosen));
}

}  // namespace sayvane
