#include "ui/HistoryWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QVBoxLayout>

namespace sayvane {

namespace {

constexpr int kIdRole = Qt::UserRole;
constexpr int kTextRole = Qt::UserRole + 1;
// Characters of an entry shown in the list; the tooltip has all of it.
constexpr int kShownLength = 200;

QString shownText(const QString& text)
{
    QString shown = text.simplified();
    if (shown.size() > kShownLength)
        shown = shown.left(kShownLength - 1) + QChar(0x2026);
    return shown;
}

}  // namespace

HistoryWindow::HistoryWindow(Source source, QWidget* parent) : QWidget(parent), m_source(std::move(source))
{
    setObjectName(QStringLiteral("historyWindow"));
    setWindowTitle(tr("History"));
    setAccessibleName(tr("History"));
    resize(520, 560);

    auto* layout = new QVBoxLayout(this);

    m_sessionNote = new QLabel(this);
    m_sessionNote->setObjectName(QStringLiteral("historySessionNote"));
    m_sessionNote->setWordWrap(true);
    m_sessionNote->setText(
        tr("Only this session's recent dictations are shown. To keep them, turn on “Keep a history of dictations” "
           "in Settings."));
    layout->addWidget(m_sessionNote);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("historySearch"));
    m_search->setPlaceholderText(tr("Search"));
    m_search->setAccessibleName(tr("Search the dictations"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    connect(m_search, &QLineEdit::textChanged, this, [this] { applySearch(); });

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setAccessibleName(tr("Dictations, newest first"));
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list, 1);
    connect(m_list, &QListWidget::currentItemChanged, this, [this] { updateButtons(); });
    connect(m_list, &QListWidget::itemActivated, this, [this] { insertChosen(); });

    m_empty = new QLabel(tr("No dictations yet"), this);
    m_empty->setObjectName(QStringLiteral("historyEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_empty);

    auto* buttons = new QHBoxLayout;
    m_copy = new QPushButton(tr("&Copy"), this);
    m_copy->setObjectName(QStringLiteral("historyCopy"));
    m_copy->setAccessibleName(tr("Copy the chosen dictation"));
    m_insert = new QPushButton(tr("&Insert"), this);
    m_insert->setObjectName(QStringLiteral("historyInsert"));
    m_insert->setAccessibleName(tr("Insert the chosen dictation into the window focused before"));
    m_delete = new QPushButton(tr("&Delete"), this);
    m_delete->setObjectName(QStringLiteral("historyDelete"));
    m_delete->setAccessibleName(tr("Delete the chosen dictation"));
    m_deleteAll = new QPushButton(tr("Delete &all…"), this);
    m_deleteAll->setObjectName(QStringLiteral("historyDeleteAll"));
    m_deleteAll->setAccessibleName(tr("Delete all dictations"));
    buttons->addWidget(m_copy);
    buttons->addWidget(m_insert);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(m_deleteAll);
    layout->addLayout(buttons);
    connect(m_copy, &QPushButton::clicked, this, [this] { copyChosen(); });
    connect(m_insert, &QPushButton::clicked, this, [this] { insertChosen(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteChosen(); });
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { deleteAll(); });

    // Transcribe the chosen entry again, and what that gave.
    m_againRow = new QWidget(this);
    auto* again = new QHBoxLayout(m_againRow);
    again->setContentsMargins(0, 0, 0, 0);
    m_transcriber = new QComboBox(m_againRow);
    m_transcriber->setObjectName(QStringLiteral("historyTranscriber"));
    m_transcriber->setAccessibleName(tr("Model or service to transcribe with"));
    m_transcribeAgain = new QPushButton(tr("&Transcribe again"), m_againRow);
    m_transcribeAgain->setObjectName(QStringLiteral("historyTranscribeAgain"));
    m_transcribeAgain->setAccessibleName(tr("Transcribe the chosen dictation's recording again"));
    again->addWidget(m_transcriber, 1);
    again->addWidget(m_transcribeAgain);
    layout->addWidget(m_againRow);
    connect(m_transcribeAgain, &QPushButton::clicked, this, [this] { transcribeChosenAgain(); });

    m_alternativesLabel = new QLabel(tr("Transcribed again:"), this);
    layout->addWidget(m_alternativesLabel);
    m_alternatives = new QListWidget(this);
    m_alternatives->setObjectName(QStringLiteral("historyAlternatives"));
    m_alternatives->setAccessibleName(tr("Other transcripts of the chosen dictation"));
    m_alternatives->setTextElideMode(Qt::ElideRight);
    m_alternatives->setMaximumHeight(110);
    m_alternativesLabel->setBuddy(m_alternatives);
    layout->addWidget(m_alternatives);
    auto* alternativeButtons = new QHBoxLayout;
    m_alternativeCopy = new QPushButton(tr("Co&py this one"), this);
    m_alternativeCopy->setObjectName(QStringLiteral("historyAlternativeCopy"));
    m_alternativeCopy->setAccessibleName(tr("Copy the chosen other transcript"));
    m_alternativeInsert = new QPushButton(tr("I&nsert this one"), this);
    m_alternativeInsert->setObjectName(QStringLiteral("historyAlternativeInsert"));
    m_alternativeInsert->setAccessibleName(tr("Insert the chosen other transcript into the window focused before"));
    alternativeButtons->addWidget(m_alternativeCopy);
    alternativeButtons->addWidget(m_alternativeInsert);
    alternativeButtons->addStretch(1);
    layout->addLayout(alternativeButtons);
    connect(m_alternatives, &QListWidget::currentItemChanged, this, [this] { updateButtons(); });
    connect(m_alternativeCopy, &QPushButton::clicked, this, [this] {
        if (const QString text = chosenAlternative(); !text.isEmpty() && m_source.copy)
            m_source.copy(text);
    });
    const auto insertAlternative = [this] {
        const QString text = chosenAlternative();
        if (text.isEmpty())
            return;
        hide();
        if (m_source.insert)
            m_source.insert(text);
    };
    connect(m_alternativeInsert, &QPushButton::clicked, this, insertAlternative);
    connect(m_alternatives, &QListWidget::itemActivated, this, insertAlternative);

    setTabOrder(m_search, m_list);
    setTabOrder(m_list, m_copy);
    setTabOrder(m_copy, m_insert);
    setTabOrder(m_insert, m_delete);
    setTabOrder(m_delete, m_deleteAll);
    setTabOrder(m_deleteAll, m_transcriber);
    setTabOrder(m_transcriber, m_transcribeAgain);
    setTabOrder(m_transcribeAgain, m_alternatives);
    setTabOrder(m_alternatives, m_alternativeCopy);
    setTabOrder(m_alternativeCopy, m_alternativeInsert);

    m_list->installEventFilter(this);
    auto* closeKey = new QShortcut(QKeySequence::Close, this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);

    // The entries are read when the window opens.
    applySearch();
}

void HistoryWindow::open()
{
    reload();
    show();
    raise();
    activateWindow();
    m_search->setFocus();
    m_search->selectAll();
}

void HistoryWindow::reload()
{
    const QString chosen = chosenId();
    const bool onDisk = m_source.keepsHistory && m_source.keepsHistory();
    m_sessionNote->setVisible(!onDisk);

    const QList<Item> items = m_source.items ? m_source.items() : QList<Item>{};
    m_items.clear();
    for (const Item& entry : items)
        m_items.insert(entry.id, entry);
    // The models and services on offer may have changed since.
    const QString transcriber = m_transcriber->currentData().toString();
    m_transcriber->clear();
    for (const Transcriber& t : m_source.transcribers ? m_source.transcribers() : QList<Transcriber>{})
        m_transcriber->addItem(t.title, t.id);
    m_transcriber->setCurrentIndex(std::max(0, m_transcriber->findData(transcriber)));
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    const QLocale locale;
    const QString timeFormat = locale.dateTimeFormat(QLocale::ShortFormat);
    QListWidgetItem* current = nullptr;
    for (const Item& entry : items) {
        QString line = shownText(entry.text);
        if (!entry.alternatives.isEmpty())
            line += QStringLiteral("  ") + tr("(+%n other transcript(s))", nullptr, int(entry.alternatives.size()));
        QString when = entry.time.isValid() ? locale.toString(entry.time, timeFormat) : QString();
        if (!entry.application.isEmpty())
            when = when.isEmpty() ? entry.application : when + QStringLiteral(" · ") + entry.application;
        auto* item = new QListWidgetItem(when.isEmpty() ? line : when + QLatin1Char('\n') + line);
        item->setData(kIdRole, entry.id);
        item->setData(kTextRole, entry.text);
        item->setToolTip(entry.text);
        m_list->addItem(item);
        if (entry.id == chosen)
            current = item;
    }
    if (current)
        m_list->setCurrentItem(current);
    m_list->setUpdatesEnabled(true);
    applySearch();
}

bool HistoryWindow::matches(const QString& text, const QString& query)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = query.split(spaces, Qt::SkipEmptyParts);
    return std::all_of(words.begin(), words.end(),
                       [&text](const QString& word) { return text.contains(word, Qt::CaseInsensitive); });
}

void HistoryWindow::applySearch()
{
    const QString query = m_search->text();
    QListWidgetItem* firstShown = nullptr;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        const bool shown = matches(item->data(kTextRole).toString(), query);
        if (item->isHidden() == shown)
            item->setHidden(!shown);
        if (shown && !firstShown)
            firstShown = item;
    }
    if (!m_list->currentItem() || m_list->currentItem()->isHidden())
        m_list->setCurrentItem(firstShown);
    m_empty->setText(m_list->count() == 0 ? tr("No dictations yet") : tr("No dictation matches the search"));
    m_empty->setVisible(!firstShown);
    updateButtons();
}

void HistoryWindow::updateButtons()
{
    const bool chosen = !chosenId().isEmpty();
    m_copy->setEnabled(chosen);
    m_insert->setEnabled(chosen);
    m_delete->setEnabled(chosen);
    m_deleteAll->setEnabled(m_list->count() > 0);
    showChosenDetails();
}

void HistoryWindow::showChosenDetails()
{
    const auto found = m_items.constFind(chosenId());
    const bool chosen = found != m_items.constEnd();
    m_againRow->setVisible(chosen && found->recordingKept && m_transcriber->count() > 0);
    m_transcribeAgain->setEnabled(m_transcriber->currentIndex() >= 0);

    const QList<Alternative> alternatives = chosen ? found->alternatives : QList<Alternative>{};
    // Rebuilt only when the chosen entry's alternatives differ from those shown.
    QStringList texts;
    for (const Alternative& alternative : alternatives)
        texts << alternative.engine + QLatin1Char('\n') + alternative.text;
    QStringList shown;
    for (int row = 0; row < m_alternatives->count(); ++row)
        shown << m_alternatives->item(row)->data(kIdRole).toString();
    if (shown != texts) {
        m_alternatives->clear();
        for (const Alternative& alternative : alternatives) {
            auto* item = new QListWidgetItem(alternative.engine + QLatin1Char('\n') + shownText(alternative.text));
            item->setData(kIdRole, alternative.engine + QLatin1Char('\n') + alternative.text);
            item->setData(kTextRole, alternative.text);
            item->setToolTip(alternative.text);
            m_alternatives->addItem(item);
        }
        // The newest first in view.
        m_alternatives->setCurrentRow(m_alternatives->count() - 1);
    }
    const bool any = !alternatives.isEmpty();
    m_alternativesLabel->setVisible(any);
    m_alternatives->setVisible(any);
    m_alternativeCopy->setVisible(any);
    m_alternativeInsert->setVisible(any);
    const bool picked = !chosenAlternative().isEmpty();
    m_alternativeCopy->setEnabled(picked);
    m_alternativeInsert->setEnabled(picked);
}

QString HistoryWindow::chosenAlternative() const
{
    const QListWidgetItem* item = m_alternatives ? m_alternatives->currentItem() : nullptr;
    return item ? item->data(kTextRole).toString() : QString();
}

void HistoryWindow::transcribeChosenAgain()
{
    const QString id = chosenId();
    const QString transcriber = m_transcriber->currentData().toString();
    if (id.isEmpty() || transcriber.isEmpty() || !m_source.transcribeAgain)
        return;
    m_source.transcribeAgain(id, transcriber);
}

QString HistoryWindow::chosenId() const
{
    const QListWidgetItem* item = m_list ? m_list->currentItem() : nullptr;
    return item && !item->isHidden() ? item->data(kIdRole).toString() : QString();
}

QString HistoryWindow::chosenText() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item && !item->isHidden() ? item->data(kTextRole).toString() : QString();
}

void HistoryWindow::copyChosen()
{
    if (!chosenId().isEmpty() && m_source.copy)
        m_source.copy(chosenText());
}

void HistoryWindow::insertChosen()
{
    if (chosenId().isEmpty())
        return;
    const QString text = chosenText();
    // The window focused before gets the focus back first.
    hide();
    if (m_source.insert)
        m_source.insert(text);
}

void HistoryWindow::deleteChosen()
{
    const QString id = chosenId();
    if (id.isEmpty())
        return;
    const int row = m_list->currentRow();
    if (m_source.remove)
        m_source.remove({id});
    reload();
    // The next entry takes the deleted one's place.
    for (int r = std::min(row, m_list->count() - 1); r >= 0 && r < m_list->count(); ++r) {
        if (!m_list->item(r)->isHidden()) {
            m_list->setCurrentRow(r);
            break;
        }
    }
    m_list->setFocus();
}

void HistoryWindow::deleteAll()
{
    QMessageBox ask(QMessageBox::Warning, tr("Delete all dictations?"),
                    tr("Every dictation in the history is deleted. This cannot be undone."), QMessageBox::NoButton,
                    this);
    ask.setObjectName(QStringLiteral("historyDeleteAllQuestion"));
    QPushButton* yes = ask.addButton(tr("Delete All"), QMessageBox::DestructiveRole);
    ask.addButton(QMessageBox::Cancel);
    ask.setDefaultButton(QMessageBox::Cancel);
    ask.exec();
    if (ask.clickedButton() != yes)
        return;
    if (m_source.removeAll)
        m_source.removeAll();
    reload();
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+C and Delete in the list act on the chosen entry.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            copyChosen();
            return true;
        }
        if (key->matches(QKeySequence::Delete)) {
            deleteChosen();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Down from the search field goes into the list.
    if (event->key() == Qt::Key_Down && m_search->hasFocus()) {
        m_list->setFocus();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace sayvane
