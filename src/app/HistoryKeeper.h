#pragma once

#include "app/HistoryStore.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace sayvane {

class Clipboard;
class Clock;
class ConfigStore;
class DeliveredRecordings;
class DictationController;
class DictationHistory;
class HistoryWindow;
class InputInjector;
class RecordingIndicator;
class Retranscriber;
class TextInjector;
class Timer;
struct Notice;

// The history of dictations as the user meets it: each delivered dictation
// goes to the HistoryStore (while the setting is on), the History window
// shows it (or, with the setting off, the session's recent dictations),
// and switching the setting off offers to delete the file. Insert gives the
// text to the window that had the focus before the History window opened:
// the window hides, and the text goes once the focus has left our windows
// (or after kFocusWait, when the injector then decides). Main thread only.
class HistoryKeeper final : public QObject {
    Q_OBJECT

public:
    static constexpr int kFocusPollMs = 20;
    static constexpr int kFocusWaitMs = 1000;

    struct Parts {
        ConfigStore& store;
        Clock& clock;
        DictationHistory& session;
        TextInjector& injector;
        InputInjector& input;
        Clipboard& clipboard;
        RecordingIndicator& indicator;
        std::function<void(const Notice&)> notify;
    };

    // The history is kept at `file` (history.jsonl in the state folder when
    // empty).
    explicit HistoryKeeper(Parts parts, QString file = {}, QObject* parent = nullptr);
    ~HistoryKeeper() override;

    // Records what `dictation` delivers.
    void follow(DictationController& dictation);
    // Entries whose recording `delivered` keeps can be transcribed again
    // through `retranscriber`; the new text is kept beside the old one.
    void offerTranscribeAgain(DeliveredRecordings& delivered, Retranscriber& retranscriber);
    // Applies the limits now and daily; watches the setting.
    void start();
    // Opens the History window (made on its first opening).
    void openWindow();

private:
    void record(HistoryEntry entry);
    void insert(const QString& text);
    void copy(const QString& text);
    void offerToDelete();
    void transcribeAgain(const QString& entryId, const QString& transcriberId);

    Parts m_parts;
    HistoryStore m_history;
    QPointer<HistoryWindow> m_window;
    QPointer<DictationController> m_dictation;
    DeliveredRecordings* m_delivered = nullptr;
    Retranscriber* m_retranscriber = nullptr;
    std::optional<bool> m_keeping;
    std::unique_ptr<Timer> m_focusPoll;
    qint64 m_focusDeadline = 0;
    QString m_waitingText;
};

}  // namespace sayvane
