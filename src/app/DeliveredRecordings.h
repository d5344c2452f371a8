#pragma once

#include "app/RecordingStore.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace sayvane {

class Clock;
class ConfigStore;
class Timer;

// The recordings whose text has been delivered, kept for keepRecordingsDays
// days so that they can be transcribed again: moved on delivery out of the
// recordings folder (where only those still waiting for their text are)
// into its "delivered" folder, under the same name and rules (owner-only,
// never through a link). Those older than the setting are removed at
// start() and once a day after it; with the setting at 0 a delivered
// recording is removed at once, and those kept before go at the next sweep.
// Nothing here ever touches a recording still waiting for its text. Main
// thread only.
class DeliveredRecordings final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kSweepIntervalMs = 24LL * 3600 * 1000;

    // Kept in `folder` (the "delivered" folder of the recordings folder when
    // empty).
    DeliveredRecordings(ConfigStore& store, Clock& clock, QString folder = {}, QObject* parent = nullptr);
    ~DeliveredRecordings() override;

    static QString defaultFolder();

    // Sweeps now and once a day from now on, and again when the setting
    // changes.
    void start();
    // The recording `id` of `from` has had its text delivered: it moves
    // here while the setting keeps recordings, and is removed otherwise.
    // True when it was kept.
    bool take(RecordingStore& from, const QString& id);
    bool contains(const QString& id) const { return m_store.contains(id); }
    void remove(const QString& id) { m_store.remove(id); }
    // The samples of a kept recording; nothing when it is gone or unreadable.
    std::optional<std::vector<float>> load(const QString& id) const { return m_store.load(id); }
    // Removes the kept recordings older than the setting allows (all of
    // them with the setting at 0). Returns how many went.
    int sweep();

    const RecordingStore& store() const { return m_store; }

private:
    int sweepOlderThan(qint64 days);

    ConfigStore& m_config;
    Clock& m_clock;
    RecordingStore m_store;
    std::unique_ptr<Timer> m_sweepTimer;
    qint64 m_days = -1;
};

}  // namespace sayvane
