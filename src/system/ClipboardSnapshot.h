#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QMimeData;

namespace sayvane {

// A copy of what the clipboard holds: the data of every format it offers,
// in the order offered. Holds the bytes themselves, not the owner's object,
// so it stays valid after the clipboard changes hands.
class ClipboardSnapshot {
public:
    // Copies every readable format of `data` (null: an empty snapshot).
    // Formats that yield no data are left out.
    static ClipboardSnapshot take(const QMimeData* data);

    bool isEmpty() const { return m_formats.isEmpty(); }
    const QList<QPair<QString, QByteArray>>& formats() const { return m_formats; }
    // A fresh QMimeData with the same formats and data; the caller owns it.
    QMimeData* toMimeData() const;

private:
    QList<QPair<QString, QByteArray>> m_formats;
};

// Counts changes of the clipboard: advanced on every QClipboard::dataChanged,
// from this process or another. Starts counting on the first call.
quint64 clipboardChangeCount();

}  // namespace sayvane
