#include "app/HistoryKeeper.h"

#include "app/DictationController.h"
#include "app/DictationHistory.h"
#include "app/Notice.h"
#include "config/ConfigStore.h"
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
    connect(&dictation, &DictationController::delivered, this, [this](const HistoryEntry& entry) { record(entry); });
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
                for (const HistoryEntry& entry : entries)
                    items.append({entry.id, entry.time, entry.text, entry.application});
                return items;
            }
            const QStringList& texts = m_parts.session.texts();
            for (qsizetype i = 0; i < texts.size(); ++i)
                items.append({kSessionPrefix + QString::number(i), {}, texts[i], {}});
            return items;
        };
        source.remove = [this](const QSet<QString>& ids) {
            if (m_parts.store.config().keepHistory) {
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
            if (m_parts.store.config().keepHistory)
                m_history.clear();
            else
                m_parts.session.clear();
        };
        source.copy = [this](const QString& text) { copy(text); };
        source.insert = [this](const QString& text) { insert(text); };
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
