#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace sayvane {

// A copy of what the clipboard holds: the data of every format it offers,
// in the order offered. Holds the bytes themselves, not the owner's object,
// so it stays valid after the clipboard changes hands.
class ClipboardSnapshot {
public:
    // How the owner typed one format's data, where the window system has
    // such a thing (X11: the property type and its unit size in bits) and
    // it differs from the format's own name in 8-bit units.
    struct NativeType {
        QString type;
        int bits = 8;
        bool operator==(const NativeType& other) const = default;
    };

    // A snapshot of these formats and their data, in this order.
    static ClipboardSnapshot of(QList<QPair<QString, QByteArray>> formats);
    // A snapshot of one plain text.
    static ClipboardSnapshot ofText(const QString& text);
    // Whether `format` is one of the X11 selection targets that describe a
    // transfer rather than the contents (TARGETS, MULTIPLE, …): an owner on
    // X11 or XWayland lists them, a snapshot leaves them out.
    static bool isTransferTarget(const QString& format);

    bool isEmpty() const { return m_formats.isEmpty(); }
    const QList<QPair<QString, QByteArray>>& formats() const { return m_formats; }
    void append(const QString& format, const QByteArray& data) { m_formats.append({format, data}); }

    void setNativeType(const QString& format, const NativeType& type) { m_nativeTypes.insert(format, type); }
    // The native type of `format`: the one set, or the format's name in
    // 8-bit units.
    NativeType nativeType(const QString& format) const { return m_nativeTypes.value(format, {format, 8}); }

    // Formats the owner listed but did not hand over in time: the copy is
    // incomplete.
    const QStringList& unread() const { return m_unread; }
    void addUnread(const QString& format) { m_unread << format; }
    bool isComplete() const { return m_unread.isEmpty(); }
    // Formats left out because their data was larger than the backend
    // keeps (they are among the unread ones too).
    const QStringList& tooLarge() const { return m_tooLarge; }
    void addTooLarge(const QString& format)
    {
        m_unread << format;
        m_tooLarge << format;
    }

    // The plain text it holds (text/plain or UTF8_STRING as UTF-8, STRING
    // as Latin-1), or an empty text.
    QString text() const;
    bool operator==(const ClipboardSnapshot& other) const = default;

private:
    QList<QPair<QString, QByteArray>> m_formats;
    QMap<QString, NativeType> m_nativeTypes;
    QStringList m_unread;
    QStringList m_tooLarge;
};

}  // namespace sayvane
