#include "system/ClipboardSnapshot.h"

namespace sayvane {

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

bool ClipboardSnapshot::isTransferTarget(const QString& format)
{
    static const QStringList names = {
        QStringLiteral("TARGETS"),         QStringLiteral("MULTIPLE"), QStringLiteral("TIMESTAMP"),
        QStringLiteral("SAVE_TARGETS"),    QStringLiteral("DELETE"),   QStringLiteral("INSERT_SELECTION"),
        QStringLiteral("INSERT_PROPERTY"),
    };
    return names.contains(format);
}

QString ClipboardSnapshot::text() const
{
    // In order of preference: the names that promise UTF-8, then Latin-1.
    for (const char* name : {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"}) {
        for (const auto& [format, bytes] : m_formats) {
            if (format == QLatin1String(name))
                return QString::fromUtf8(bytes);
        }
    }
    for (const auto& [format, bytes] : m_formats) {
        if (format == QLatin1String("STRING"))
            return QString::fromLatin1(bytes);
    }
    return {};
}

}  // namespace sayvane
