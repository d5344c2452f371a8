#include "app/DeliveredRecordings.h"

#include "config/ConfigStore.h"
#include "config/Log.h"
#include "core/Clock.h"
#include "core/Paths.h"

#include <QDir>

namespace sayvane {

DeliveredRecordings::DeliveredRecordings(ConfigStore& store, Clock& clock, QString folder, QObject* parent)
    : QObject(parent), m_config(store), m_clock(clock),
      m_store(clock, folder.isEmpty() ? defaultFolder() : std::move(folder))
{}

DeliveredRecordings::~DeliveredRecordings() = default;

QString DeliveredRecordings::defaultFolder()
{
    return QDir(Paths::recordingsDir()).filePath(QStringLiteral("delivered"));
}

void DeliveredRecordings::start()
{
    m_days = m_config.config().keepRecordingsDays;
    sweep();
    m_sweepTimer = m_clock.createTimer();
    m_sweepTimer->setCallback([this] { sweep(); });
    m_sweepTimer->start(std::chrono::milliseconds(kSweepIntervalMs));
    m_config.subscribe(this, [this](const Config& config) {
        if (config.keepRecordingsDays == m_days)
            return;
        m_days = config.keepRecordingsDays;
        // Told before the new value is stored: it is swept with this one.
        sweepOlderThan(m_days);
    });
}

bool DeliveredRecordings::take(RecordingStore& from, const QString& id)
{
    if (id.isEmpty())
        return false;
    if (m_config.config().keepRecordingsDays > 0 && from.moveTo(id, m_store))
        return true;
    from.remove(id);
    return false;
}

int DeliveredRecordings::sweep() { return sweepOlderThan(m_config.config().keepRecordingsDays); }

int DeliveredRecordings::sweepOlderThan(qint64 days)
{
    // At 0 nothing made before now stays.
    const QDateTime cutoff = m_clock.now().addDays(-days).addMSecs(days > 0 ? 0 : 1);
    const int removed = m_store.removeRecordedBefore(cutoff);
    if (removed > 0)
        Log::log(
            QStringLiteral("dictation: removed %1 delivered recording(s) older than %2 day(s)").arg(removed).arg(days));
    return removed;
}

}  // namespace sayvane
