#include "app/DictationController.h"

#include "app/TranscriberProblem.h"
#include "audio/RecorderControl.h"
#include "config/ConfigStore.h"
#include "config/Log.h"
#include "core/Clock.h"
#include "core/PlatformTexts.h"
#include "system/HotkeyMonitor.h"
#include "system/TextInjector.h"
#include "transcription/TranscriptCleaner.h"
#include "ui/RecordingIndicator.h"

#include <QFileInfo>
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
}

DictationController::~DictationController() = default;

void DictationController::connectHotkey()
{
    HotkeyMonitor& hotkey = m_parts.hotkey;
    QPointer<DictationController> self(this);
    hotkey.onPress = [self] {
        if (!self)
            return;
        if (self->m_mode == ActivationMode::toggle && self->m_isDictating)
            self->finish();
        else
            self->begin();
    };
    hotkey.onRelease = [self] {
        if (self)
            self->hotkeyReleased();
    };
    hotkey.onEscape = [self] {
        if (self && self->m_isDictating) {
            self->cancel();
            self->m_parts.indicator.showTransient(tr("Cancelled"));
        }
    };
    hotkey.onToggle = [self] {
        if (self)
            self->toggle();
    };
    hotkey.onInterrupted = [self] {
        if (self)
            self->dropInterruptedHold();
    };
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

bool DictationController::transcriberIsReady()
{
    const Config& config = m_parts.store.config();
    if (config.provider == TranscriptionProvider::local) {
        const EngineControl& engine = m_parts.engine();
        const auto state = engine.state();
        // An engine that crashed and is being started again takes the
        // request once it is back, so the user may speak meanwhile.
        return state == EngineControl::State::starting || state == EngineControl::State::ready
               || state == EngineControl::State::idle || engine.isRestarting();
    }
    return !config.apiKey().isEmpty();
}

void DictationController::begin() { beginIn(m_parts.store.config().activationMode); }

void DictationController::beginIn(ActivationMode mode)
{
    if (m_isDictating)
        return;
    if (!transcriberIsReady()) {
        if (m_shell.beep)
            m_shell.beep();
        explainNotReady();
        return;
    }
    const Config& config = m_parts.store.config();
    if (config.provider == TranscriptionProvider::local && m_parts.engine().state() == EngineControl::State::idle)
        m_parts.engine().start();

    m_pressStartedMs = m_parts.clock.monotonicMs();
    m_isDictating = true;
    m_mode = mode;

    RecorderControl& recorder = m_parts.recorder;
    if (const auto error = recorder.start()) {
        m_isDictating = false;
        Log::log(QStringLiteral("audio: recording failed to start — ") + error->localizedDescription());
        alert(tr("Could not start recording"), error->localizedDescription());
        return;
    }
    reportMissingSource();

    QPointer<DictationController> self(this);
    m_parts.indicator.show(RecordingIndicator::Mode::Listening, [self]() -> float {
        return self ? self->m_parts.recorder.currentLevel() : 0.0f;
    });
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
}

void DictationController::finish()
{
    if (!m_isDictating)
        return;
    endListening(CuePlayer::Cue::stop);

    const double held = m_pressStartedMs ? (m_parts.clock.monotonicMs() - *m_pressStartedMs) / 1000.0 : 0.0;
    // The recorder hands the recording over once everything said up to the
    // release (and the tail after it) is in; that may be at once.
    const int finishing = ++m_finishes;
    m_pendingFinish = finishing;
    // Taken now: a press during the tail may start another mode.
    const bool holdMode = m_mode == ActivationMode::hold;
    QPointer<DictationController> self(this);
    m_parts.recorder.finish(keepListeningSeconds(), [self, held, holdMode, finishing](RecordedAudio recording) {
        if (self)
            self->recordingFinished(recording, holdMode ? std::optional(held) : std::nullopt, finishing);
    });
}

double DictationController::keepListeningSeconds() const
{
    const double seconds = m_parts.store.config().keepListeningSeconds;
    return std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1.0) : 0.0;
}

void DictationController::recordingFinished(const RecordedAudio& recording, std::optional<double> heldKey,
                                            int finishing)
{
    if (m_pendingFinish != finishing)
        return;  // discarded while it was taking its tail
    m_pendingFinish.reset();
    const std::vector<float>& samples = recording.samples;
    const float peak = recording.peak;
    setRecordingIcon(false);

    RecordingIndicator& indicator = m_parts.indicator;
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
    transcribe(samples);
}

void DictationController::stopListening()
{
    m_isDictating = false;
    if (m_maxDurationTimer)
        m_maxDurationTimer->stop();
    m_parts.hotkey.escapeEnabled = false;
}

void DictationController::endListening(CuePlayer::Cue cue)
{
    stopListening();
    playCue(cue);
}

void DictationController::discardRecording()
{
    (void)m_parts.recorder.stop();
    setRecordingIcon(false);
    m_parts.indicator.hide();
}

void DictationController::cancel()
{
    if (m_isDictating) {
        endListening(CuePlayer::Cue::cancel);
    } else if (m_pendingFinish) {
        // The pill's cancel while a released recording takes its tail.
        m_pendingFinish.reset();
        playCue(CuePlayer::Cue::cancel);
    } else {
        return;
    }
    discardRecording();
}

void DictationController::transcribe(const std::vector<float>& samples)
{
    // Kept on disk before the request goes out, until its text is delivered.
    std::optional<RecordingStore::Entry> kept;
    if (m_recordings)
        kept = m_recordings->keep(samples, m_inFlight);
    send(samples, kept ? kept->id : QString());
}

void DictationController::send(const std::vector<float>& samples, const QString& recordingId)
{
    const int place = m_nextPlace++;
    m_places.push_back(Place{place, recordingId, false, std::nullopt, {}});
    if (!recordingId.isEmpty())
        m_inFlight.insert(recordingId);

    const double audioSeconds = static_cast<double>(samples.size()) / kSampleRate;
    const qint64 startedMs = m_parts.clock.monotonicMs();
    QPointer<DictationController> self(this);
    auto completion = [self, startedMs, audioSeconds, place](const EngineControl::Result& result) {
        if (self)
            self->complete(result, startedMs, audioSeconds, place);
    };
    const Config config = m_parts.store.config();
    if (config.provider == TranscriptionProvider::local)
        m_parts.engine().transcribe(samples, completion);
    else if (m_shell.transcribeRemote)
        m_shell.transcribeRemote(samples, config, completion);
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
    else if (m_parts.store.config().removeFillerWords)
        text = TranscriptCleaner::removeFillerWords(text, m_parts.store.config().language);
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
        const Config& config = m_parts.store.config();
        it->entry.engine = config.provider == TranscriptionProvider::local
                               ? QStringLiteral("local: ") + QFileInfo(config.modelPath).fileName()
                               : rawValue(config.provider) + QStringLiteral(": ") + config.effectiveRemoteModel();
    }
    answer(place, text);
}

void DictationController::answer(int place, std::optional<QString> text)
{
    for (Place& p : m_places) {
        if (p.number == place) {
            p.answered = true;
            p.text = std::move(text);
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
            deliver(*done.text, done.recordingId, done.entry);
    }
}

void DictationController::deliver(const QString& text, const QString& recordingId, HistoryEntry entry)
{
    QPointer<DictationController> self(this);
    m_parts.injector.insert(textToInsert(text), [self, recordingId](TextInjector::Outcome outcome) {
        if (!self)
            return;
        // Inserted or on the clipboard: the recording has done its job.
        // Without a clipboard the history cannot give the text out (it
        // can only show it), so the recording stays kept for a retry.
        if (outcome == TextInjector::Outcome::notDelivered)
            self->m_inFlight.remove(recordingId);
        else
            self->forgetRecording(recordingId);
        const bool keysFailed = std::exchange(self->m_pasteKeysFailed, false);
        // While a newer recording runs, the pill belongs to it.
        if (self->m_isDictating)
            return;
        if (outcome == TextInjector::Outcome::pasted)
            self->m_parts.indicator.showTransient(tr("Inserted ✓"));
        else if (outcome == TextInjector::Outcome::notDelivered)
            self->m_parts.indicator.showTransient(tr("No clipboard here — the text is in the tray menu"));
        else if (keysFailed)
            self->m_parts.indicator.showTransient(tr("Copied to clipboard — press Ctrl+V to paste"));
        else
            self->m_parts.indicator.showTransient(tr("No text field — copied to clipboard"));
    });
    m_parts.history.add(text);
    entry.text = text;
    emit delivered(entry);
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
    send(*samples, id);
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
    if (m_isDictating) {
        cancel();
        m_parts.indicator.showTransient(PlatformTexts::cancelledSleep());
    }
}

void DictationController::handleInputDeviceChanged()
{
    const auto name = m_parts.recorder.defaultInputDeviceName();
    Log::log(QStringLiteral("audio: default input device changed to ") + (name ? *name : QStringLiteral("none")));
    if (m_isDictating) {
        cancel();
        m_parts.indicator.showTransient(tr("Cancelled — microphone changed"));
    }
}

void DictationController::playCue(CuePlayer::Cue cue)
{
    if (m_parts.store.config().playSoundCues && m_shell.playCue)
        m_shell.playCue(cue);
}

void DictationController::alert(const QString& message, const QString& informative,
                                QList<Notice::Action> actions)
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

void DictationController::explainNotReady()
{
    const Config& config = m_parts.store.config();
    const auto problem = TranscriberProblem::of(config, m_parts.engine());
    if (!problem)
        return;
    const std::optional<double> download =
        m_shell.modelDownloadProgress ? m_shell.modelDownloadProgress() : std::nullopt;
    m_parts.indicator.showTransient(problem->pillText(download));
    // A key is typed in Settings: take the user there.
    if (problem->kind == TranscriberProblem::Kind::apiKeyMissing) {
        if (m_shell.openSettingsAt)
            m_shell.openSettingsAt(problem->section);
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

QString DictationController::textToInsert(const QString& text) const
{
    if (m_parts.store.config().addSpaceAfterDictation && !text.endsWith(QLatin1Char(' ')))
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
    Log::log(QStringLiteral("audio: input ") + chosen + QStringLiteral(" is not connected; recording from the default"));
    alert(tr("Recording from the default microphone"),
          tr("The input chosen in Settings (%1) is not connected, so Sayvane records from the system default "
             "until it is back.")
              .arg(chosen));
}

}  // namespace sayvane
