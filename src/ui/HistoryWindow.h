#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace sayvane {

// The History window: a search field, the dictations newest first and, for
// the chosen one, Copy, Insert and Delete, with "Delete all" for the lot.
// Without the history on disk it lists the session's recent dictations and
// says how to keep them. Everything works from the keyboard: the search
// field and the list have the focus in turn, Enter inserts the chosen
// entry, Ctrl+C copies it, Delete deletes it, Escape closes the window.
// Closing only hides it. Main thread only.
class HistoryWindow final : public QWidget {
    Q_OBJECT

public:
    struct Item {
        QString id;
        QDateTime time;
        QString text;
        QString application;  // where it went, when known
    };
    // Where the entries come from and what the buttons do.
    struct Source {
        // Newest first.
        std::function<QList<Item>()> items;
        // Whether the entries are kept on disk (otherwise only this session's).
        std::function<bool()> keepsHistory;
        std::function<void(const QSet<QString>& ids)> remove;
        std::function<void()> removeAll;
        std::function<void(const QString& text)> copy;
        // Runs once this window has been hidden, so that the window focused
        // before it has the focus again.
        std::function<void(const QString& text)> insert;
    };

    // Empty until opened.
    explicit HistoryWindow(Source source, QWidget* parent = nullptr);

    // Reads the entries again (keeping the search) and shows the window in
    // front.
    void open();
    // Reads the entries again, keeping the search and the choice.
    void reload();

    // Whether `text` holds every word of `query`, ignoring case (an empty
    // query matches everything).
    static bool matches(const QString& text, const QString& query);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applySearch();
    void updateButtons();
    QString chosenId() const;
    QString chosenText() const;
    void copyChosen();
    void insertChosen();
    void deleteChosen();
    void deleteAll();

    Source m_source;
    QLabel* m_sessionNote = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_deleteAll = nullptr;
};

}  // namespace sayvane
