#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

namespace sayvane {

class Clock;
class ConfigStore;
class Timer;

// Another transcript of a dictation's recording, made on the user's asking.
struct HistoryAlternative {
    QDateTime time;  // when it was made
    QString text;
    QString engine;  // as HistoryEntry::engine

    bool operator==(const HistoryAlternative& other) const = default;
};

// One delivered dictation as the history keeps it.
struct HistoryEntry {
    QString id;           // unique within the file
    QDateTime time;       // when it was delivered
    QString text;         // as delivered
    QString engineText;   // as the engine (or service) gave it
    QString application;  // the window class or app id it went to, when known
    QString engine;       // "local: ggml-base.en.bin", "openai: whisper-1", …
    double seconds = 0;   // length of the recording
    QString recordingId;  // its recording (while kept, it can be transcribed again)
    // Its recording transcribed again, oldest first.
    QList<HistoryAlternative> alternatives;
};

// The history of dictations on disk, while "Keep a history of dictations"
// is on: one JSON object per line in history.jsonl in the state folder
// (owner-only, the folder too; never opened through a link). A line is
// written whole in one write and a line that cannot be read (one a crash
// cut short) is skipped and logged, so reading never fails on it. Entries
// older than historyMaxDays, and the oldest beyond historyMaxEntries, are
// removed at start() and once a day after it. Main thread only.
class HistoryStore final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kPruneIntervalMs = 24LL * 3600 * 1000;

    // The history is kept at `file` (history.jsonl in the state folder when
    // empty).
    HistoryStore(ConfigStore& store, Clock& clock, QString file = {}, QObject* parent = nullptr);
    ~HistoryStore() override;

    static QString defaultFile();

    // Applies the limits now, and once a day from now on.
    void start();
    // Appends `entry` (its id and time filled in when empty) while the
    // setting is on; does nothing otherwise. Failures are logged.
    void record(HistoryEntry entry);
    // Every readable entry, newest first.
    QList<HistoryEntry> entries() const;
    // Adds `alternative` to the entry `id`; false when there is none.
    bool addAlternative(const QString& id, const HistoryAlternative& alternative);
    // Removes the entries with these ids.
    void remove(const QSet<QString>& ids);
    // Removes the file.
    void clear();
    bool exists() const;
    // Applies the age and count limits of the current settings.
    void prune();

    const QString& file() const { return m_file; }

signals:
    // The file's entries changed (recorded, removed, pruned).
    void changed();

private:
    // `skipped`, when given, counts the lines that could not be read.
    QList<HistoryEntry> readOldestFirst(int* skipped = nullptr) const;
    bool rewrite(const QList<HistoryEntry>& oldestFirst);
    bool makeFolder() const;

    ConfigStore& m_store;
    Clock& m_clock;
    QString m_file;
    std::unique_ptr<Timer> m_pruneTimer;
};

}  // namespace sayvane
