#include "app/HistoryKeeper.h"

#include "app/DeliveredRecordings.h"
#include "app/DictationController.h"
#include "app/DictationHistory.h"
#include "app/Notice.h"
#include "app/Retranscriber.h"
#include "config/ConfigStore.h"
#include "config/Log.h"
#include "core/Clock.h"
#include "system/Clipboard.h"
#include "system/InputInjector.h"
#include "system/TextInjector.h"
#include "ui/HistoryWindow.h"
#include "ui/RecordingIndicator.h"

namespace sayvane {

namespace {

const QString kSessionPrefix = QStringLiteral("session-");

}  // namespace

HistoryKeeper::HistoryKeeper(Parts parts, QString file, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)), m_history(m_parts.store, m_parts.clock, std::move(file))
{}

HistoryKeeper::~HistoryKeeper() { delete m_window.data(); }

void HistoryKeeper::follow(DictationController& dictation)
{
    m_dictation = &dictation;
    connect(&dictation, &DictationController::delivered, this, [this](const HistoryEntry& entry) { record(entry); });
}

void HistoryKeeper::offerTranscribeAgain(DeliveredRecordings& delivered, Retranscriber& retranscriber)
{
    m_delivered = &delivered;
    m_retranscriber = &retranscriber;
}

void HistoryKeeper::transcribeAgain(const QString& entryId, const QString& transcriberId)
{
    if (!m_delivered || !m_retranscriber)
        return;
    const QList<HistoryEntry> entries = m_history.entries();
    const auto entry =
        std::find_if(entries.begin(), entries.end(), [&entryId](const HistoryEntry& e) { return e.id == entryId; });
    const std::optional<std::vector<float>> samples =
        entry != entries.end() && !entry->recordingId.isEmpty() ? m_delivered->load(entry->recordingId) : std::nullopt;
    if (!samples || samples->empty()) {
        if (m_parts.notify)
            m_parts.notify(Notice{tr("That recording could not be read"),
                                  tr("It is no longer kept, so it cannot be transcribed again."),
                                  {}});
        if (m_window)
            m_window->reload();
        return;
    }
    QString engine;
    for (const Retranscriber::Choice& choice : m_retranscriber->choices())
        if (choice.id == transcriberId)
            engine = choice.engine;
    Log::log(QStringLiteral("history: transcribing %1 again with %2").arg(entry->recordingId, engine));
    // The pill belongs to a dictation that is running.
    if (!m_dictation || !m_dictation->isDictating())
        m_parts.indicator.show(RecordingIndicator::Mode::Transcribing);
    QPointer<HistoryKeeper> self(this);
    m_retranscriber->transcribe(*samples, transcriberId, [self, entryId, engine](const EngineControl::Result& r) {
        if (!self || r.partial)
            return;
        const bool pill = !self->m_dictation || !self->m_dictation->isDictating();
        if (r.error) {
            if (pill)
                self->m_parts.indicator.hide();
            Log::log(QStringLiteral("history: transcribing again failed — ") + r.error->localizedDescription());
            if (self->m_parts.notify)
                self->m_parts.notify(Notice{tr("Transcription failed"), r.error->localizedDescription(), {}});
            return;
        }
        QString said;
        if (r.text.trimmed().isEmpty())
            said = tr("Nothing heard this time");
        else if (self->m_history.addAlternative(entryId, HistoryAlternative{self->m_parts.clock.now(), r.text, engine}))
            said = tr("Transcribed again ✓");
        else
            said = tr("The dictation is no longer in the history");
        if (pill)
            self->m_parts.indicator.showTransient(said);
    });
}

void HistoryKeeper::start()
{
    m_history.start();
    m_parts.store.subscribe(this, [this](const Config& config) {
        const bool was = m_keeping.value_or(config.keepHistory);
        m_keeping = config.keepHistory;
        if (was && !config.keepHistory && m_history.exists())
            offerToDelete();
        if (m_window && was != config.keepHistory)
            m_window->reload();
    });
    connect(&m_history, &HistoryStore::changed, this, [this] {
        if (m_window && m_window->isVisible())
            m_window->reload();
    });
}

void HistoryKeeper::record(HistoryEntry entry)
{
    if (!m_parts.store.config().keepHistory)
        return;
    // Where the text went: the window with the focus as it is handed over.
    const InputInjector::Focus focus = m_parts.input.focusedWindow();
    if (focus.exists && !focus.isOurs)
        entry.application = focus.windowClass;
    m_history.record(std::move(entry));
}

void HistoryKeeper::offerToDelete()
{
    if (!m_parts.notify)
        return;
    QPointer<HistoryKeeper> self(this);
    m_parts.notify(Notice{
        tr("The history of dictations is no longer kept"),
        tr("The dictations kept so far are still on disk. Delete them?"),
        {{tr("Delete History"),
          [self] {
              if (self)
                  self->m_history.clear();
          }}},
    });
}

void HistoryKeeper::openWindow()
{
    if (!m_window) {
        HistoryWindow::Source source;
        source.keepsHistory = [this] { return m_parts.store.config().keepHistory; };
        source.items = [this] {
            QList<HistoryWindow::Item> items;
            if (m_parts.store.config().keepHistory) {
                const QList<HistoryEntry> entries = m_history.entries();
                items.reserve(entries.size());
                for (const HistoryEntry& entry : entries) {
                    HistoryWindow::Item item{entry.id, entry.time, entry.text, entry.application, false, {}};
                    item.recordingKept =
                        m_delivered && !entry.recordingId.isEmpty() && m_delivered->contains(entry.recordingId);
                    for (const HistoryAlternative& alternative : entry.alternatives)
                        item.alternatives.append({alternative.text, alternative.engine});
                    items.append(std::move(item));
                }
                return items;
            }
            const QStringList& texts = m_parts.session.texts();
            for (qsizetype i = 0; i < texts.size(); ++i)
                items.append({kSessionPrefix + QString::number(i), {}, texts[i], {}, false, {}});
            return items;
        };
        source.remove = [this](const QSet<QString>& ids) {
            if (m_parts.store.config().keepHistory) {
                // A deleted dictation's kept recording goes with it.
                if (m_delivered)
                    for (const HistoryEntry& entry : m_history.entries())
                        if (ids.contains(entry.id) && !entry.recordingId.isEmpty())
                            m_delivered->remove(entry.recordingId);
                m_history.remove(ids);
                return;
            }
            // Highest index first, so the others keep their places.
            QList<qsizetype> indexes;
            for (const QString& id : ids)
                if (id.startsWith(kSessionPrefix))
                    indexes.append(id.mid(kSessionPrefix.size()).toLongLong());
            std::sort(indexes.rbegin(), indexes.rend());
            for (qsizetype index : indexes)
                m_parts.session.removeAt(index);
        };
        source.removeAll = [this] {
            if (m_parts.store.config().keepHistory) {
                if (m_delivered)
                    for (const HistoryEntry& entry : m_history.entries())
                        if (!entry.recordingId.isEmpty())
                            m_delivered->remove(entry.recordingId);
                m_history.clear();
            } else
                m_parts.session.clear();
        };
        source.copy = [this](const QString& text) { copy(text); };
        source.insert = [this](const QString& text) { insert(text); };
        source.transcribers = [this] {
            QList<HistoryWindow::Transcriber> list;
            if (m_retranscriber && m_delivered)
                for (const Retranscriber::Choice& choice : m_retranscriber->choices())
                    list.append({choice.id, choice.title});
            return list;
        };
        source.transcribeAgain = [this](const QString& id, const QString& transcriber) {
            transcribeAgain(id, transcriber);
        };
        m_window = new HistoryWindow(std::move(source));
    }
    m_window->open();
}

void HistoryKeeper::copy(const QString& text)
{
    if (!m_parts.clipboard.backendInfo().isAvailable()) {
        m_parts.indicator.showTransient(tr("No clipboard ✗"));
        return;
    }
    m_parts.clipboard.setText(TextInjector::pasteable(text));
    m_parts.indicator.showTransient(tr("Copied ✓"));
}

void HistoryKeeper::insert(const QString& text)
{
    // The History window has just hidden; the text goes once the focus is
    // back on the window that had it before (the injector leaves it on the
    // clipboard should the focus still be ours at the end of the wait).
    m_waitingText = text;
    m_focusDeadline = m_parts.clock.monotonicMs() + kFocusWaitMs;
    if (!m_focusPoll) {
        m_focusPoll = m_parts.clock.createTimer();
        m_focusPoll->setCallback([this] {
            const InputInjector::Focus focus = m_parts.input.focusedWindow();
            const bool back = focus.exists && !focus.isOurs;
            if (!back && m_parts.clock.monotonicMs() < m_focusDeadline)
                return;
            m_focusPoll->stop();
            QPointer<HistoryKeeper> self(this);
            m_parts.injector.insert(std::exchange(m_waitingText, QString()), [self](TextInjector::Outcome outcome) {
                if (!self)
                    return;
                if (outcome == TextInjector::Outcome::pasted)
                    self->m_parts.indicator.showTransient(tr("Inserted ✓"));
                else if (outcome == TextInjector::Outcome::copiedToClipboard)
                    self->m_parts.indicator.showTransient(tr("No text field — copied to clipboard"));
            });
        });
    }
    m_focusPoll->start(std::chrono::milliseconds(kFocusPollMs));
}

}  // namespace sayvane
