#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>

#include <optional>

namespace sayvane::test {

struct MultipartPart {
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray name;                       // from Content-Disposition
    QByteArray filename;                   // from Content-Disposition, if any
    QByteArray data;
};

// The boundary of a "multipart/form-data; boundary=..." content type.
QByteArray boundaryOf(const QByteArray& contentType);

// Splits a multipart body into its parts, in order. Returns nothing when the
// body does not follow the format exactly (missing delimiters, a missing
// closing delimiter, parts without a blank line after their headers).
std::optional<QList<MultipartPart>> parseMultipart(const QByteArray& body, const QByteArray& boundary);

}  // namespace sayvane::test
