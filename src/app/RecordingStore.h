#pragma once

#include "audio/AudioClip.h"

#include <QDateTime>
#include <QList>
#include <QSet>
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
// kLimit are kept: the oldest that is not in flight goes first (logged).
// Main thread only.
class RecordingStore final {
public:
    static constexpr int kLimit = 10;

    struct Entry {
        QString id;            // the file name
        QDateTime recordedAt;  // local time
        double seconds = 0;    // length of the sound
    };

    // At most `limit` recordings are kept in `folder` (the recordings folder
    // when empty).
    explicit RecordingStore(Clock& clock, QString folder = {}, int limit = kLimit);

    // Writes the clip's WAV as a new recording. Nothing is kept for an empty or
    // all-silent recording, or when the file cannot be written (logged).
    // Beyond the limit the oldest go, but neither the new one nor those in
    // `inFlight` (still to be transcribed or inserted, which may yet need a
    // Retry): when only those are left, all are kept for now (logged).
    std::optional<Entry> keep(const AudioClip& clip, const QSet<QString>& inFlight = {});
    // The samples of a kept recording; nothing when it is gone or unreadable.
    std::optional<std::vector<float>> load(const QString& id) const;
    void remove(const QString& id);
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
    int m_limit;
};

}  // namespace sayvane
