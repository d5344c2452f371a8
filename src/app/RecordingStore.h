#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace sayvane {

class Clock;

// The recordings kept until their text has been delivered: one WAV file
// each (16 kHz mono, owner-only) in the recordings folder of the state
// folder, named after the time it was kept. A recording is written before
// its request is sent and removed once its text is inserted or copied, so
// what the folder holds at any time is in flight or failed; whatever is
// there at launch was left by a crash or a quit while transcribing. At most
// kLimit are kept: the oldest goes first (logged). Main thread only.
class RecordingStore final {
public:
    static constexpr int kLimit = 10;

    struct Entry {
        QString id;            // the file name
        QDateTime recordedAt;  // local time
        double seconds = 0;    // length of the sound
    };

    explicit RecordingStore(Clock& clock, QString folder = {});

    // Writes `samples` as a new recording. Nothing is kept for an empty or
    // all-silent recording, or when the file cannot be written (logged).
    std::optional<Entry> keep(const std::vector<float>& samples);
    // The samples of a kept recording; nothing when it is gone or unreadable.
    std::optional<std::vector<float>> load(const QString& id) const;
    void remove(const QString& id);
    // Every kept recording, newest first.
    QList<Entry> entries() const;

    const QString& folder() const { return m_folder; }

private:
    QString pathOf(const QString& id) const;

    Clock& m_clock;
    QString m_folder;
};

}  // namespace sayvane
