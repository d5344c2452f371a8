#pragma once

#include <QByteArray>
#include <QString>

namespace sayvane {

// Builds the multipart/form-data body both transcription clients send: text
// fields in the order they are added, then the file part and the closing
// delimiter. Names and values go in as they are (UTF-8, no escaping).
class MultipartForm {
public:
    // A form with a fresh boundary, "sayvane-" followed by a new random UUID
    // in upper case.
    MultipartForm();
    explicit MultipartForm(QByteArray boundary);

    static QByteArray newBoundary();

    const QByteArray& boundary() const { return m_boundary; }
    // "multipart/form-data; boundary=" followed by the boundary.
    QByteArray contentType() const;

    void addField(const QString& name, const QString& value);
    // Appends the file part; its bytes follow its headers unchanged.
    void addFile(const QString& name, const QString& filename, const QByteArray& contentType, const QByteArray& data);

    // The body so far followed by the closing delimiter.
    QByteArray finished() const;

private:
    QByteArray m_boundary;
    QByteArray m_body;
    bool m_endsWithFile = false;
};

}  // namespace sayvane
