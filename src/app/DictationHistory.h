#pragma once

#include <QStringList>

namespace sayvane {

// The most recent transcripts, newest first, in memory only: what the tray
// menu's "Recent Dictations" lists.
class DictationHistory final {
public:
    static constexpr int kLimit = 10;

    // Puts `text` first, dropping the oldest entry beyond the limit.
    void add(const QString& text)
    {
        m_texts.prepend(text);
        while (m_texts.size() > kLimit)
            m_texts.removeLast();
    }
    void clear() { m_texts.clear(); }
    void removeAt(qsizetype index)
    {
        if (index >= 0 && index < m_texts.size())
            m_texts.removeAt(index);
    }
    const QStringList& texts() const { return m_texts; }
    bool isEmpty() const { return m_texts.isEmpty(); }

private:
    QStringList m_texts;
};

}  // namespace sayvane
