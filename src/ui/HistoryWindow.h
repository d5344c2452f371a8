#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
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
// Closing only hides it. An entry whose recording is still kept can be
// transcribed again with a chosen model or service; the transcripts made so
// are listed under the entries for the chosen one, each to copy or insert.
// Main thread only.
class HistoryWindow final : public QWidget {
    Q_OBJECT

public:
    // Another transcript of an entry's recording.
    struct Alternative {
        QString text;
        QString engine;  // what made it
    };
    struct Item {
        QString id;
        QDateTime time;
        QString text;
        QString application;  // where it went, when known
        // Its recording is kept, so that it can be transcribed again.
        bool recordingKept = false;
        QList<Alternative> alternatives;  // oldest first
    };
    // A model or service to transcribe again with.
    struct Transcriber {
        QString id;
        QString title;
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
        // What an entry can be transcribed again with (none: not offered).
        std::function<QList<Transcriber>()> transcribers;
        // Transcribes the entry's recording again; the new text comes with
        // the next reload().
        std::function<void(const QString& id, const QString& transcriberId)> transcribeAgain;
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
    void transcribeChosenAgain();
    // The alternatives and the Transcribe again row for the chosen entry.
    void showChosenDetails();
    QString chosenAlternative() const;

    Source m_source;
    QLabel* m_sessionNote = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_deleteAll = nullptr;
    QWidget* m_againRow = nullptr;
    QComboBox* m_transcriber = nullptr;
    QPushButton* m_transcribeAgain = nullptr;
    QLabel* m_alternativesLabel = nullptr;
    QListWidget* m_alternatives = nullptr;
    QPushButton* m_alternativeCopy = nullptr;
    QPushButton* m_alternativeInsert = nullptr;
    QHash<QString, Item> m_items;
};

}  // namespace sayvane
