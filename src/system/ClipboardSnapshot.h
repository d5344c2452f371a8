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
    // A snapshot of these formats and their data, in this order.
    static ClipboardSnapshot of(QList<QPair<QString, QByteArray>> formats);
    // A snapshot of one plain text.
    static ClipboardSnapshot ofText(const QString& text);
    // X11 selection bookkeeping targets (TARGETS, MULTIPLE, ...) that some
    // owners list among their formats: they describe the transfer, not the
    // contents, and are never copied.
    static bool isBookkeeping(const QString& format);

    bool isEmpty() const { return m_formats.isEmpty(); }
    const QList<QPair<QString, QByteArray>>& formats() const { return m_formats; }
    // The plain text it holds (text/plain, UTF-8), or an empty text.
    QString text() const;
    bool operator==(const ClipboardSnapshot& other) const = default;
    // A fresh QMimeData with the same formats and data; the caller owns it.
    QMimeData* toMimeData() const;

private:
    QList<QPair<QString, QByteArray>> m_formats;
};

}  // namespace sayvane
