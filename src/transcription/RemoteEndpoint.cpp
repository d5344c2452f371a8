#include "transcription/RemoteEndpoint.h"

#include <QStringList>

namespace sayvane::RemoteEndpoint {

namespace {

const QString kInference = QStringLiteral("/inference");

// An absolute URL with a host, or nothing.
std::optional<QUrl> parsed(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString withoutTrailingSlashes(QString path)
{
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The normalised form of a parsed URL.
QUrl normalized(QUrl url)
{
    QString path = withoutTrailingSlashes(url.path());
    static const QStringList endpoints{QStringLiteral("/audio/transcriptions"), QStringLiteral("/audio/translations"),
                                       QStringLiteral("/models")};
    for (const QString& endpoint : endpoints) {
        if (path.endsWith(endpoint)) {
            path.chop(endpoint.size());
            break;
        }
    }
    if (path.isEmpty())
        path = QStringLiteral("/v1");
    url.setPath(path);
    return url;
}

QUrl withPath(QUrl url, const QString& path)
{
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

}  // namespace

QString normalizedBase(const QString& typed)
{
    const QString text = typed.trimmed();
    const std::optional<QUrl> url = parsed(text);
    return url ? normalized(*url).toString() : text;
}

bool isInferenceEndpoint(const QString& base)
{
    const std::optional<QUrl> url = parsed(base.trimmed());
    return url && normalized(*url).path().endsWith(kInference);
}

std::optional<QUrl> transcriptionsURL(const QString& base)
{
    const std::optional<QUrl> url = parsed(base.trimmed());
    if (!url)
        return std::nullopt;
    const QUrl b = normalized(*url);
    if (b.path().endsWith(kInference))
        return b;
    return withPath(b, b.path() + QStringLiteral("/audio/transcriptions"));
}

std::optional<QUrl> modelsURL(const QString& base)
{
    const std::optional<QUrl> url = parsed(base.trimmed());
    if (!url)
        return std::nullopt;
    const QUrl b = normalized(*url);
    if (b.path().endsWith(kInference))
        return withPath(b, QStringLiteral("/v1/models"));
    return withPath(b, b.path() + QStringLiteral("/models"));
}

std::optional<QUrl> healthURL(const QString& base)
{
    const std::optional<QUrl> url = parsed(base.trimmed());
    if (!url)
        return std::nullopt;
    return withPath(*url, QStringLiteral("/health"));
}

}  // namespace sayvane::RemoteEndpoint
