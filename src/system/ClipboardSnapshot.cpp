#include "system/ClipboardSnapshot.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>

namespace sayvane {

namespace {

// X11 selection bookkeeping targets that some toolkits list among the
// formats; they describe the transfer, not the contents.
bool isSelectionBookkeeping(const QString& format)
{
    static const QSet<QString> names = {
        QStringLiteral("TARGETS"),     QStringLiteral("MULTIPLE"),
        QStringLiteral("TIMESTAMP"),   QStringLiteral("SAVE_TARGETS"),
        QStringLiteral("DELETE"),      QStringLiteral("INSERT_SELECTION"),
        QStringLiteral("INSERT_PROPERTY"),
    };
    return names.contains(format);
}

}  // namespace

ClipboardSnapshot ClipboardSnapshot::take(const QMimeData* data)
{
    ClipboardSnapshot snapshot;
    if (!data)
        return snapshot;
    for (const QString& format : data->formats()) {
        if (isSelectionBookkeeping(format))
            continue;
        const QByteArray bytes = data->data(format);
        if (bytes.isNull())
            continue;
        snapshot.m_formats.append({format, bytes});
    }
    return snapshot;
}

QMimeData* ClipboardSnapshot::toMimeData() const
{
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : m_formats)
        data->setData(format, bytes);
    return data;
}

quint64 clipboardChangeCount()
{
    static quint64 count = 0;
    static const bool connected = [] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { ++count; });
            return true;
        }
        return false;
    }();
    Q_UNUSED(connected);
    return count;
}

}  // namespace sayvane
