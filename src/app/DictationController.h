#pragma once

#include "app/CuePlayer.h"
#include "app/DictationHistory.h"
#include "app/HistoryStore.h"
#include "app/Notice.h"
#include "app/PieceTranscriber.h"
#include "app/RecordingStore.h"
#include "app/TranscriptPipeline.h"
#include "audio/AudioFormat.h"
#include "config/Config.h"
#include "system/TextInjector.h"
#include "transcription/EngineControl.h"
#include "ui/SettingsSection.h"

#include <QObject>
#include <QSet>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sayvane {

class Clock;
class ConfigStore;
class DeliveredRecordings;
class HotkeyMonitor;
class RecorderControl;
class RecordingIndicator;
class Timer;
struct TranscriberProblem;

// One dictation from the key press to the text in the focused field: begin
// (checks, recording, pill, cue, the toggle cap), finish (the hold and
// silence rules), cancel, transcribe (local engine or remote service) and
// complete (log line, insertion, history, the pill's last word). Main thread
// only; several transcriptions may be in flight at once.
//
// Nothing said is lost on the way: a recording that goes to transcription
// is kept in the RecordingStore until its text has been inserted or
// copied; a failure offers Retry; and texts are delivered in the order in
// which they were spoken, a newer one waiting for an older one still in
// flight (a failed or empty one gives up its place).
class DictationController final : public QObject {
    Q_OBJECT

public:
    static constexpr int kMinSamples = 4800;
    static constexpr float kSilencePeak = 0.015f;

    // The parts it works with, all owned by the shell and outliving it.
    struct Parts {
        ConfigStore& store;
        HotkeyMonitor& hotkey;
        RecorderControl& recorder;
        RecordingIndicator& indicator;
        TextInjector& injector;
        DictationHistory& history;
        Clock& clock;
        // The local engine, made on its first use.
        std::function<EngineControl&()> engine;
    };
    // What it asks of the shell around it.
    struct Shell {
        // The service, key and model are the config's; the language and
        // prompt are the request's.
        std::function<void(const AudioClip&, const Config&, const TranscriptionRequest&, EngineControl::Completion)>
            transcribeRemote;
        std::function<void(CuePlayer::Cue)> playCue;
        std::function<void()> beep;
        std::function<void(const Notice&)> alert;
        std::function<void()> openSettings;
        // The tray icon shows whether a recording runs.
        std::function<void(bool recording)> setRecordingIcon;
        // Opens Settings at the section that mends a problem.
        std::function<void(SettingsSection)> openSettingsAt;
        // The fraction received of the model being downloaded, if one is.
        std::function<std::optional<double>()> modelDownloadProgress;
        // The class of the window that has the keyboard focus ("instance/
        // class" or an app id); empty when unknown. The one at the press
        // chooses the dictation's profile.
        std::function<QString()> focusedWindowClass;
    };

    DictationController(Parts parts, Shell shell, QObject* parent = nullptr);
    ~DictationController() override;

    // Connects to the key listener (its key, Escape and the
    // trigger's toggle), so that activations from outside work even before
    // the listener starts.
    void connectHotkey();
    // Starts the listener (connected by connectHotkey());
    // alerts when it cannot listen. True when it listens.
    bool startHotkey();

    void begin();
    // A toggle from the trigger: a dictation as in toggle mode (with its
    // time cap, and no minimum hold), whatever the configured mode, or the
    // end of the one running.
    void toggle();
    void hotkeyReleased();
    void finish();
    void cancel();
    // `target` is the window that had the focus when the dictation ended
    // (empty when not known): the text is pasted only there. `windowClass`
    // is the class of the window focused at the press (empty: unknown),
    // whose profile the dictation follows. `pieces` are the parts of it
    // already sent while it was recorded.
    void transcribe(const AudioClip& clip, const QString& target = {}, const QString& windowClass = {},
                    PieceTranscriber::Handoff pieces = {});

    // The end of a sleep and a change of the default input device.
    void handleWake();
    void handleInputDeviceChanged();
    // The recording's microphone went away (unplugged, the sound server
    // gone): the dictation ends with what was said up to then.
    void handleMicrophoneStopped();

    bool isDictating() const { return m_isDictating; }

signals:
    // A text has been handed to the injector: the entry has the text, the
    // engine's own text, the engine and the recording's length.
    void delivered(const sayvane::HistoryEntry& entry);

public:
    // Where recordings are kept until their text is delivered (without a
    // store they are not kept and no Retry is offered).
    void keepRecordingsIn(RecordingStore* store) { m_recordings = store; }
    // Where a recording goes once its text is delivered (without one it is
    // removed then).
    void keepDeliveredIn(DeliveredRecordings* delivered) { m_delivered = delivered; }
    // Sends a kept recording again; its text is delivered as a dictation's
    // would be. Does nothing while that recording is being transcribed; one
    // that cannot be read is removed, and a notice says so.
    void retryRecording(const QString& id);
    // The kept recordings that are not being transcribed now, newest first:
    // failed ones, and those left over from an earlier run.
    QList<RecordingStore::Entry> failedRecordings() const;
    // Removes every failed recording (the user's choice: nothing is removed
    // otherwise until its text is delivered).
    void deleteFailedRecordings();
    // At launch: removes the files a crash left half-written and writes a
    // log line about recordings left over from an earlier run.
    void noteLeftoverRecordings();

private:
    // A transcription's place in the spoken order and, once it has
    // answered, what it delivers.
    struct Place {
        int number = 0;
        QString recordingId;
        // The window spoken into, empty when not known.
        QString target;
        bool answered = false;
        std::optional<QString> text;
        QString answeredBy;  // the second service, when it answered instead
        QString note;        // what the pill says instead of "Inserted"
        Config config;       // the settings it follows (its window's profile)
        TextInjector::Delivery delivery = TextInjector::Delivery::asChosen;  // its profile's
        // What the history keeps besides the text.
        HistoryEntry entry;
    };

    void beginIn(ActivationMode mode);
    void complete(const EngineControl::Result& result, qint64 startedMs, double audioSeconds, int place);
    // A hold the key listener found interrupted by another key: dropped
    // without a cue or a message.
    void dropInterruptedHold();
    // The rest of finish() once the recorder has handed the recording over;
    // `heldKey` is how long the key was held, in hold mode.
    void recordingFinished(const RecordedAudio& recording, std::optional<double> heldKey, int finishing,
                           const QString& target, const QString& windowClass);
    double keepListeningSeconds() const;
    // Sends samples (kept as `recordingId`, or not kept) to the transcriber,
    // in a new place at the end of the spoken order.
    // The settings follow the profile of `windowClass`.
    void send(const AudioClip& clip, const QString& recordingId, const QString& target, const QString& windowClass,
              PieceTranscriber::Handoff pieces = {});
    QString focusedWindowClass() const;
    void answer(int place, std::optional<QString> text, const QString& note = {});
    void deliverInSpokenOrder();
    void deliver(const Place& place);
    // What the pill says about a delivered text; `answeredBy` names the
    // second service when it answered instead, `note` replaces "Inserted".
    void tellOutcome(TextInjector::Outcome outcome, bool keysFailed, const QString& answeredBy, const QString& note,
                     TextInjector::Delivery delivery);
    // A dictation is recording, or a released one is taking its tail:
    // Escape, the pill's cancel, a wake and a device change end it.
    bool isListening() const { return m_isDictating || m_pendingFinish.has_value(); }
    void forgetRecording(const QString& recordingId);
    // Its text is delivered: kept for transcribing again, or removed.
    void recordingDelivered(const QString& recordingId);
    QList<Notice::Action> retryActions(const QString& recordingId);
    // What finishing, cancelling and a dropped hold share: the recording
    // state ends, and the toggle cap and Escape are disarmed.
    void stopListening();
    // stopListening(), and the cue plays.
    void endListening(CuePlayer::Cue cue);
    // What cancelling and a dropped hold do with the recording: it is
    // stopped and thrown away, the tray icon and the pill go back.
    void discardRecording();
    // Tells the user once when the free space where the recordings are is low.
    void tellLowFreeSpace();
    void playCue(CuePlayer::Cue cue);
    void alert(const QString& message, const QString& informative, QList<Notice::Action> actions = {});
    void setRecordingIcon(bool recording);

    // Never silent: what the pill says when a dictation cannot start or
    // ends without text.
    // The transcriber cannot take a dictation: the pill says why; a missing key also
    // opens Settings where it goes.
    void explainNotReady(const TranscriberProblem& problem);
    // A recording too short to transcribe (not an accidental tap).
    void tooShort();
    // An empty transcript, or one that was only filler words.
    void nothingCaught(bool pillIsOurs);
    // The text as typed into the field: with a trailing space when asked for.
    QString textToInsert(const QString& text, bool addSpace) const;
    // The recorder records from the chosen input device (the shell keeps it
    // told); a chosen one that is gone falls back to the default, said once
    // until it is back.
    void reportMissingSource();

    Parts m_parts;
    Shell m_shell;
    TranscriptPipeline m_pipeline{m_parts.clock};
    // The running dictation goes out in pieces while it is recorded.
    std::unique_ptr<PieceTranscriber> m_pieces;
    std::optional<qint64> m_pressStartedMs;
    // When the key was last released, until the request it leads to is sent.
    std::optional<qint64> m_releasedMs;
    bool m_isDictating = false;
    // The mode of the running (or last) dictation.
    ActivationMode m_mode = ActivationMode::hold;
    // The class of the window focused at the press of the running (or last)
    // dictation.
    QString m_windowClass;
    std::unique_ptr<Timer> m_maxDurationTimer;
    QString m_missingSourceNoticed;

    RecordingStore* m_recordings = nullptr;
    DeliveredRecordings* m_delivered = nullptr;
    std::optional<int> m_microphoneStoppedFinish;  // the finish its microphone's loss made
    std::optional<int> m_pendingFinish;            // a finish waiting for the recorder
    int m_finishes = 0;
    std::deque<Place> m_places;  // oldest first
    int m_nextPlace = 0;
    // Kept recordings being transcribed or waiting for their turn to be
    // inserted.
    QSet<QString> m_inFlight;
    // Low free space where the recordings are has been told, and has not
    // grown back since.
    bool m_lowSpaceTold = false;
    // The reasons for not pasting the user has been told.
    QSet<QString> m_pasteAdviceGiven;
    // The paste under way could not send its keys (said by the injector
    // just before its outcome).
    bool m_pasteKeysFailed = false;
};

}  // namespace sayvane
