#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <algorithm>
#include <optional>

namespace sayvane {

// What the user waited for each dictation: from the key's release to the
// text, split into the engine's part (the request to the engine, answered)
// and Sayvane's own (the recording's tail, encoding, cleaning, the rest).
// Written to the log one line per dictation and read back from it by
// `sayvane --check`.
class WaitTimes final {
    Q_DECLARE_TR_FUNCTIONS(WaitTimes)

public:
    struct Entry {
        qint64 releaseToTextMs = 0;
        std::optional<qint64> engineMs;

        // The rest of the wait: never below zero.
        qint64 ownMs() const { return engineMs ? std::max<qint64>(0, releaseToTextMs - *engineMs) : releaseToTextMs; }
        bool operator==(const Entry&) const = default;
    };

    // "waited: release to text 812 ms (engine 790 ms, Sayvane 22 ms)", or
    // without the parts when the engine's time is not known.
    static QString logLine(const Entry& entry);
    // The entries of the last `count` such lines in `logText`, oldest first.
    static QList<Entry> fromLog(const QString& logText, int count);
    // The same from the log file at `path` (only its end is read).
    static QList<Entry> fromLogFile(const QString& path, int count);
    // "waited: …" for --check: each of the entries, or that there are none.
    static QString checkLine(const QList<Entry>& entries);
};

}  // namespace sayvane
