#include "system/ClipboardSnapshot.h"

#include <QMimeData>
#include <QSet>

namespace sayvane {

bool ClipboardSnapshot::isBookkeeping(const QString& format)
{
    static const QSet<QString> names = {
        QStringLiteral("TARGETS"),     QStringLiteral("MULTIPLE"),
        QStringLiteral("TIMESTAMP"),   QStringLiteral("SAVE_TARGETS"),
        QStringLiteral("DELETE"),      QStringLiteral("INSERT_SELECTION"),
        QStringLiteral("INSERT_PROPERTY"),
    };
    return names.contains(format);
}

ClipboardSnapshot ClipboardSnapshot::take(const QMimeData* data)
{
    ClipboardSnapshot snapshot;
    if (!data)
        return snapshot;
    for (const QString& format : data->formats()) {
        if (isBookkeeping(format))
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

ClipboardSnapshot ClipboardSnapshot::of(QList<QPair<QString, QByteArray>> formats)
{
    ClipboardSnapshot snapshot;
    snapshot.m_formats = std::move(formats);
    return snapshot;
}

ClipboardSnapshot ClipboardSnapshot::ofText(const QString& text)
{
    return of({{QStringLiteral("text/plain"), text.toUtf8()}});
}

QString ClipboardSnapshot::text() const
{
    for (const auto& [format, bytes] : m_formats) {
        if (format == QLatin1String("text/plain") || format == QLatin1String("text/plain;charset=utf-8"))
            return QString::fromUtf8(bytes);
    }
    return {};
}

}  // namespace sayvane
