#include "models/ModelDownloader.h"

#include "config/Config.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace sayvane {

namespace {

// How much of a body may wait in memory before the network side pauses.
constexpr qint64 kReadBufferBytes = 1 << 20;

}  // namespace

struct ModelDownloader::Transfer {
    WhisperModel model;
    QNetworkReply* reply = nullptr;
    std::unique_ptr<QTemporaryFile> file;  // removes itself unless renamed into place
    QString failure;                       // a file error found while the body streamed
    qint64 written = 0;                    // body bytes in the file so far
};

ModelDownloader::ModelDownloader(QObject* parent) : QObject(parent) {}

ModelDownloader::~ModelDownloader()
{
    // No callbacks while going away; the temporary files are removed with
    // their transfers.
    for (auto& [id, transfer] : m_transfers) {
        transfer->reply->disconnect(this);
        transfer->reply->abort();
        delete transfer->reply;
    }
    m_transfers.clear();
}

QNetworkAccessManager* ModelDownloader::session()
{
    if (!m_session)
        m_session = new QNetworkAccessManager(this);
    return m_session;
}

QMap<quint64, WhisperModel> ModelDownloader::tasks() const
{
    QMap<quint64, WhisperModel> result;
    for (const auto& [id, transfer] : m_transfers)
        result.insert(id, transfer->model);
    return result;
}

void ModelDownloader::download(const WhisperModel& model)
{
    if (m_progress.contains(model.fileName))
        return;
    if (model.isInstalled())
        return;
    if (m_errors.remove(model.fileName) > 0)
        emit errorsChanged();
    m_progress.insert(model.fileName, 0.0);
    emit progressChanged();

    QNetworkRequest request(model.downloadURL());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_transferTimeoutMs);
    // The body as stored, so its length can be checked against Content-Length.
    request.setRawHeader("Accept-Encoding", "identity");
    // HTTP/1.1, where the read buffer limit below pauses the socket; the body
    // then never piles up in memory when the disk is slower than the network.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    const quint64 id = m_nextId++;
    auto transfer = std::make_unique<Transfer>();
    transfer->model = model;
    transfer->reply = session()->get(request);
    QNetworkReply* reply = transfer->reply;
    reply->setReadBufferSize(kReadBufferBytes);
    m_transfers.emplace(id, std::move(transfer));

    connect(reply, &QIODevice::readyRead, this, [this, id] { onReadyRead(id); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, id](qint64 received, qint64 total) { onProgress(id, received, total); });
    connect(reply, &QNetworkReply::finished, this, [this, id] { onFinished(id); });
}

bool ModelDownloader::ensureFile(Transfer& transfer)
{
    if (transfer.file)
        return true;
    if (!transfer.failure.isEmpty())
        return false;

    const QString folder = Config::modelsDir();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    if (error) {
        transfer.failure = QString::fromStdString(error.message());
        return false;
    }
    // Where the system allows it the file has no name at all until it is
    // renamed into place; otherwise this hidden name, which does not end in
    // ".bin" and so is never taken for a model.
    auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.") + transfer.model.fileName
                                                 + QStringLiteral(".XXXXXX.download"));
    if (!file->open()) {
        transfer.failure = file->errorString();
        return false;
    }
    transfer.file = std::move(file);
    return true;
}

void ModelDownloader::onReadyRead(quint64 id)
{
    const auto it = m_transfers.find(id);
    if (it == m_transfers.end())
        return;
    Transfer& transfer = *it->second;
    QNetworkReply* reply = transfer.reply;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200 || !transfer.failure.isEmpty()) {
        reply->readAll();  // an error page, or a body that has nowhere to go
        return;
    }
    if (!ensureFile(transfer)) {
        reply->abort();
        return;
    }
    while (reply->bytesAvailable() > 0) {
        const QByteArray chunk = reply->read(1 << 20);
        if (chunk.isEmpty())
            break;
        if (transfer.file->write(chunk) != chunk.size()) {
            transfer.failure = transfer.file->errorString();
            reply->abort();
            return;
        }
        transfer.written += chunk.size();
    }
}

void ModelDownloader::onProgress(quint64 id, qint64 received, qint64 total)
{
    const auto it = m_transfers.find(id);
    if (it == m_transfers.end() || total < 1)
        return;
    // Without a length Qt still reports received/received as the body ends;
    // that is not a known length, so the entry stays 0 until the transfer ends.
    if (!it->second->reply->header(QNetworkRequest::ContentLengthHeader).isValid())
        return;
    const double fraction = qBound(0.0, static_cast<double>(received) / static_cast<double>(total), 1.0);
    m_progress.insert(it->second->model.fileName, fraction);
    emit progressChanged();
}

void ModelDownloader::onFinished(quint64 id)
{
    const auto it = m_transfers.find(id);
    if (it == m_transfers.end())
        return;
    if (it->second->reply->error() == QNetworkReply::NoError)
        onReadyRead(id);  // anything still unread (none in practice)
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    m_transfers.erase(it);
    QNetworkReply* reply = transfer->reply;
    reply->deleteLater();

    // The status of the final response: redirects have been followed.
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;

    QString failure;
    if (!transfer->failure.isEmpty()) {
        failure = transfer->failure;
    } else if (status != 0 && status != 200) {
        failure = QStringLiteral("Download failed (HTTP %1)").arg(status);
    } else if (reply->error() != QNetworkReply::NoError) {
        // Refused, timed out, cut off mid-body: the transfer's own words.
        failure = reply->errorString();
    } else if (status == 0) {
        failure = QStringLiteral("Download failed (HTTP 0)");
    } else if (const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
               length.isValid() && length.toLongLong() != transfer->written) {
        // Qt does not always notice a connection that is cut before the
        // promised length; this is its own text for when it does.
        failure = QStringLiteral("Connection closed");
    } else {
        if (!ensureFile(*transfer)) {
            failure = transfer->failure;
        } else if (!transfer->file->flush()) {
            failure = transfer->file->errorString();
        } else {
            const QString destination = transfer->model.path();
            QFile::remove(destination);  // an older file of the same name; a failure shows in the rename
            if (transfer->file->rename(destination))
                transfer->file->setAutoRemove(false);
            else
                failure = transfer->file->errorString();
        }
    }
    transfer->file.reset();  // closes, and removes the temporary file unless it was moved

    m_progress.remove(transfer->model.fileName);
    emit progressChanged();
    if (!failure.isEmpty()) {
        m_errors.insert(transfer->model.fileName, failure);
        emit errorsChanged();
        return;
    }
    if (onModelInstalled)
        onModelInstalled(transfer->model);
}

}  // namespace sayvane
