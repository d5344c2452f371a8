#pragma once

#include "app/CuePlayer.h"
#include "app/DictationHistory.h"
#include "app/HistoryStore.h"
#include "app/Notice.h"
#include "app/RecordingStore.h"
#include "audio/AudioFormat.h"
#include "config/Config.h"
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
class HotkeyMonitor;
class RecorderControl;
class RecordingIndicator;
class TextInjector;
class Timer;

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
    static constexpr double kSampleRate = 16000.0;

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
        std::function<void(const std::vector<float>&, const Config&, EngineControl::Completion)> transcribeRemote;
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
    };

    DictationController(Parts parts, Shell shell, QObject* parent = nullptr);
    ~DictationController() override;

    // Installs the key listener's callbacks (its key, Escape and the
    // trigger's toggle), so that activations from outside work even before
    // the listener starts.
    void connectHotkey();
    // Starts the listener (its callbacks installed by connectHotkey());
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
    bool transcriberIsReady();
    void transcribe(const std::vector<float>& samples);

    // The end of a sleep and a change of the default input device.
    void handleWake();
    void handleInputDeviceChanged();

    bool isDictating() const { return m_isDictating; }

signals:
    // A text has been handed to the injector: the entry has the text, the
    // engine's own text, the engine and the recording's length.
    void delivered(const sayvane::HistoryEntry& entry);

public:
    // Where recordings are kept until their text is delivered (without a
    // store they are not kept and no Retry is offered).
    void keepRecordingsIn(RecordingStore* store) { m_recordings = store; }
    // Sends a kept recording again; its text is delivered as a dictation's
    // would be. Does nothing while that recording is being transcribed; one
    // that cannot be read is removed, and a notice says so.
    void retryRecording(const QString& id);
    // The kept recordings that are not being transcribed now, newest first:
    // failed ones, and those left over from an earlier run.
    QList<RecordingStore::Entry> failedRecordings() const;
    // At launch: removes the files a crash left half-written and writes a
    // log line about recordings left over from an earlier run.
    void noteLeftoverRecordings();

private:
    // A transcription's place in the spoken order and, once it has
    // answered, what it delivers.
    struct Place {
        int number = 0;
        QString recordingId;
        bool answered = false;
        std::optional<QString> text;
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
    void recordingFinished(const RecordedAudio& recording, std::optional<double> heldKey, int finishing);
    double keepListeningSeconds() const;
    // Sends samples (kept as `recordingId`, or not kept) to the transcriber,
    // in a new place at the end of the spoken order.
    void send(const std::vector<float>& samples, const QString& recordingId);
    void answer(int place, std::optional<QString> text);
    void deliverInSpokenOrder();
    void deliver(const QString& text, const QString& recordingId, HistoryEntry entry);
    void forgetRecording(const QString& recordingId);
    QList<Notice::Action> retryActions(const QString& recordingId);
    // What finishing, cancelling and a dropped hold share: the recording
    // state ends, and the toggle cap and Escape are disarmed.
    void stopListening();
    // stopListening(), and the cue plays.
    void endListening(CuePlayer::Cue cue);
    // What cancelling and a dropped hold do with the recording: it is
    // stopped and thrown away, the tray icon and the pill go back.
    void discardRecording();
    void playCue(CuePlayer::Cue cue);
    void alert(const QString& message, const QString& informative, QList<Notice::Action> actions = {});
    void setRecordingIcon(bool recording);

    // Never silent: what the pill says when a dictation cannot start or
    // ends without text.
    // The transcriber is not ready: the pill says why; a missing key also
    // opens Settings where it goes.
    void explainNotReady();
    // A recording too short to transcribe (not an accidental tap).
    void tooShort();
    // An empty transcript, or one that was only filler words.
    void nothingCaught(bool pillIsOurs);
    // The text as typed into the field: with a trailing space when asked for.
    QString textToInsert(const QString& text) const;
    // The recorder records from the chosen input device (the shell keeps it
    // told); a chosen one that is gone falls back to the default, said once
    // until it is back.
    void reportMissingSource();

    Parts m_parts;
    Shell m_shell;
    std::optional<qint64> m_pressStartedMs;
    bool m_isDictating = false;
    // The mode of the running (or last) dictation.
    ActivationMode m_mode = ActivationMode::hold;
    std::unique_ptr<Timer> m_maxDurationTimer;
    QString m_missingSourceNoticed;

    RecordingStore* m_recordings = nullptr;
    std::optional<int> m_pendingFinish;  // a finish waiting for the recorder
    int m_finishes = 0;
    std::deque<Place> m_places;  // oldest first
    int m_nextPlace = 0;
    // Kept recordings being transcribed or waiting for their turn to be
    // inserted; the store never prunes them.
    QSet<QString> m_inFlight;
    // The reasons for not pasting the user has been told.
    QSet<QString> m_pasteAdviceGiven;
    // The paste under way could not send its keys (said by the injector
    // just before its outcome).
    bool m_pasteKeysFailed = false;
};

}  // namespace sayvane
