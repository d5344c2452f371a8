#include "support/http/Multipart.h"

namespace sayvane::test {

QByteArray boundaryOf(const QByteArray& contentType)
{
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0)
        return {};
    QByteArray boundary = contentType.mid(at + 9);
    const qsizetype semicolon = boundary.indexOf(';');
    if (semicolon >= 0)
        boundary.truncate(semicolon);
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    return boundary;
}

namespace {

QByteArray dispositionParameter(const QByteArray& disposition, const QByteArray& name)
{
    const QByteArray key = " " + name + "=\"";
    const qsizetype at = disposition.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype start = at + key.size();
    const qsizetype end = disposition.indexOf('"', start);
    return end < 0 ? QByteArray() : disposition.mid(start, end - start);
}

}  // namespace

std::optional<QList<MultipartPart>> parseMultipart(const QByteArray& body, const QByteArray& boundary)
{
    const QByteArray delimiter = "--" + boundary;
    if (!body.startsWith(delimiter + "\r\n"))
        return std::nullopt;
    QList<MultipartPart> parts;
    qsizetype pos = delimiter.size() + 2;
    for (;;) {
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            return std::nullopt;
        const QByteArray chunk = body.mid(pos, next - pos);
        const qsizetype blank = chunk.indexOf("\r\n\r\n");
        if (blank < 0)
            return std::nullopt;
        MultipartPart part;
        for (const QByteArray& line : chunk.left(blank).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon > 0)
                part.headers.insert(trimmed.left(colon).trimmed().toLower(), trimmed.mid(colon + 1).trimmed());
        }
        const QByteArray disposition = part.headers.value("content-disposition");
        part.name = dispositionParameter(disposition, "name");
        part.filename = dispositionParameter(disposition, "filename");
        part.data = chunk.mid(blank + 4);
        parts.append(part);

        pos = next + 2 + delimiter.size();
        if (body.mid(pos, 4) == "--\r\n" && pos + 4 == body.size())
            return parts;
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
    }
}

}  // namespace sayvane::test
