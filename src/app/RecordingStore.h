#pragma once

#include "audio/AudioClip.h"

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
// there at launch was left by a crash or a quit while transcribing. None is
// ever removed by itself: a failed one stays until the user retries or
// deletes it. Links and other files that are not regular are never read or
// listed. Main thread only.
class RecordingStore final {
public:
    // Less free space than this where the recordings are is worth telling.
    static constexpr qint64 kLowSpaceBytes = 200LL * 1000 * 1000;

    struct Entry {
        QString id;            // the file name
        QDateTime recordedAt;  // local time
        double seconds = 0;    // length of the sound
        qint64 bytes = 0;      // size of the file
    };

    // Recordings are kept in `folder` (the recordings folder when empty);
    // free space below `lowSpaceBytes` there counts as low.
    explicit RecordingStore(Clock& clock, QString folder = {}, qint64 lowSpaceBytes = kLowSpaceBytes);

    // Writes the clip's WAV as a new recording. Nothing is kept for an empty or
    // all-silent recording, or when the file cannot be written (logged).
    std::optional<Entry> keep(const AudioClip& clip);
    // The free bytes where the recordings are, when fewer than the low
    // mark; nothing when there is enough, or it cannot be told.
    std::optional<qint64> lowFreeSpace() const;
    // The samples of a kept recording; nothing when it is gone or unreadable.
    std::optional<std::vector<float>> load(const QString& id) const;
    void remove(const QString& id);
    // Moves a kept recording into `other` under the same name (owner-only,
    // as here). False when it is not here or cannot be moved (logged).
    bool moveTo(const QString& id, RecordingStore& other);
    // Removes every recording made before `cutoff`; returns how many went.
    int removeRecordedBefore(const QDateTime& cutoff);
    bool contains(const QString& id) const;
    // Every kept recording, newest first.
    QList<Entry> entries() const;
    // Removes what a crash while writing left beside the recordings (the
    // write's temporary files, named after a recording), and logs it; other
    // files stay. Returns how many went.
    int removePartialWrites();

    const QString& folder() const { return m_folder; }

private:
    QString pathOf(const QString& id) const;

    Clock& m_clock;
    QString m_folder;
    qint64 m_lowSpaceBytes;
};

}  // namespace sayvane
