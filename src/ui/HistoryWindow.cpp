#include "ui/HistoryWindow.h"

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

    setTabOrder(m_search, m_list);
    setTabOrder(m_list, m_copy);
    setTabOrder(m_copy, m_insert);
    setTabOrder(m_insert, m_delete);
    setTabOrder(m_delete, m_deleteAll);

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
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    const QLocale locale;
    const QString timeFormat = locale.dateTimeFormat(QLocale::ShortFormat);
    QListWidgetItem* current = nullptr;
    for (const Item& entry : items) {
        QString line = shownText(entry.text);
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
