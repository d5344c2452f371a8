#pragma once

#include <QList>
#include <QStringList>

namespace sayvane {

// The most recent transcripts, newest first, in memory only: what the tray
// menu's "Recent Dictations" lists, each with a note of what became of it
// when that was not the usual paste.
class DictationHistory final {
public:
    static constexpr int kLimit = 10;

    // Puts `text` first, dropping the oldest entry beyond the limit.
    // Returns the entry's number, by which a note is set on it later.
    int add(const QString& text)
    {
        m_texts.prepend(text);
        m_ids.prepend(++m_lastId);
        m_notes.prepend(QString());
        while (m_texts.size() > kLimit) {
            m_texts.removeLast();
            m_ids.removeLast();
            m_notes.removeLast();
        }
        return m_lastId;
    }
    // Notes what became of the entry `id` (if it is still listed).
    void setNote(int id, const QString& note)
    {
        const qsizetype index = m_ids.indexOf(id);
        if (index >= 0)
            m_notes[index] = note;
    }
    void clear()
    {
        m_texts.clear();
        m_ids.clear();
        m_notes.clear();
    }
    void removeAt(qsizetype index)
    {
        if (index < 0 || index >= m_texts.size())
            return;
        m_texts.removeAt(index);
        m_ids.removeAt(index);
        m_notes.removeAt(index);
    }
    const QStringList& texts() const { return m_texts; }
    // The note of the entry at `index` of texts(); empty when it has none.
    QString noteAt(qsizetype index) const { return m_notes.value(index); }
    bool isEmpty() const { return m_texts.isEmpty(); }

private:
    QStringList m_texts;
    QList<int> m_ids;
    QStringList m_notes;
    int m_lastId = 0;
};

}  // namespace sayvane
