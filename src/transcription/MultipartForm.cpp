#include "transcription/MultipartForm.h"

#include <QUuid>

namespace sayvane {

namespace {
constexpr char kCrlf[] = "\r\n";
}

MultipartForm::MultipartForm() : m_boundary(newBoundary()) {}

MultipartForm::MultipartForm(QByteArray boundary) : m_boundary(std::move(boundary)) {}

QByteArray MultipartForm::newBoundary()
{
    return "sayvane-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
}

QByteArray MultipartForm::contentType() const { return "multipart/form-data; boundary=" + m_boundary; }

void MultipartForm::addField(const QString& name, const QString& value)
{
    m_body += "--" + m_boundary + kCrlf;
    m_body += "Content-Disposition: form-data; name=\"" + name.toUtf8() + '"' + kCrlf;
    m_body += kCrlf;
    m_body += value.toUtf8() + kCrlf;
    m_endsWithFile = false;
}

void MultipartForm::addFile(const QString& name, const QString& filename, const QByteArray& contentType,
                            const QByteArray& data)
{
    m_body.reserve(m_body.size() + data.size() + 256);
    m_body += "--" + m_boundary + kCrlf;
    m_body +=
        "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"; filename=\"" + filename.toUtf8() + '"' + kCrlf;
    m_body += "Content-Type: " + contentType + kCrlf;
    m_body += kCrlf;
    m_body += data;
    m_endsWithFile = true;
}

QByteArray MultipartForm::finished() const
{
    // A field already ends with the line break that starts the delimiter.
    return m_body + (m_endsWithFile ? QByteArray(kCrlf) : QByteArray()) + "--" + m_boundary + "--" + kCrlf;
}

}  // namespace sayvane
