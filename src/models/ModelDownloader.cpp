#include "models/ModelDownloader.h"

#include "config/Config.h"
#include "core/Paths.h"
#include "models/GgmlModelFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/statvfs.h>

namespace sayvane {

namespace {

// How much of a body may wait in memory before the network side pauses.
constexpr qint64 kReadBufferBytes = 1 << 20;
// Less than this within the stall limit is no progress.
constexpr qint64 kMinProgressBytes = 64 * 1024;
constexpr qint64 kBytesPerMB = 1000 * 1000;

// "148 MB", "1.6 GB": what a model needs rounded up, what is free rounded down.
QString neededLabel(qint64 bytes) { return sizeLabel((bytes + kBytesPerMB - 1) / kBytesPerMB); }
QString freeLabel(qint64 bytes) { return sizeLabel(bytes / kBytesPerMB); }

QString notEnoughSpace(qint64 needed, qint64 free)
{
    return ModelDownloader::tr("Not enough disk space for the model: %1 needed, %2 free.")
        .arg(neededLabel(needed), freeLabel(free));
}

// What a body that is not a model was instead.
QString notAModel(const QByteArray& head, const QNetworkReply* reply)
{
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().toLower();
    if (type.startsWith("text/html") || head.trimmed().startsWith('<'))
        return ModelDownloader::tr("The server sent a web page instead of the model");
    return ModelDownloader::tr("The server sent something that is not a whisper model");
}

// The transfer failed because this computer is not on a network: the name
// of the host could not be looked up, or no route leads out.
bool offline(QNetworkReply::NetworkError error, const QString& words)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return true;
    case QNetworkReply::UnknownNetworkError:
        return words.contains(QLatin1String("unreachable"), Qt::CaseInsensitive);
    default:
        return false;
    }
}

}  // namespace

QString ModelDownloader::offlineText()
{
    return tr("No internet connection \u2014 copy a ggml model into %1, or choose a remote service")
        .arg(Paths::withTilde(Config::modelsDir()));
}

struct ModelDownloader::Transfer {
    WhisperModel model;
    QNetworkReply* reply = nullptr;
    std::unique_ptr<QTemporaryFile> file;  // removes itself unless moved into place
    QString failure;                       // why the transfer was ended early
    qint64 written = 0;                    // body bytes in the file so far
    QByteArray head;                       // the first bytes, for the signature
    qint64 received = 0;                   // bytes received so far, any response
    qint64 receivedAtLastCheck = 0;
    std::unique_ptr<QTimer> stallTimer;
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

const QByteArray& ModelDownloader::modelSignature()
{
    // GGML_FILE_MAGIC, 0x67676d6c, as a little-endian 32-bit word.
    static const QByteArray signature("lmgg");
    return signature;
}

qint64 ModelDownloader::freeBytes(const QString& folder)
{
    QString existing = QDir::cleanPath(folder);
    while (!QFileInfo(existing).isDir() && existing != QDir::rootPath() && !existing.isEmpty())
        existing = QFileInfo(existing).absolutePath();
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(existing).constData(), &info) != 0)
        return -1;
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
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

void ModelDownloader::setError(const QString& fileName, const QString& message)
{
    m_errors.insert(fileName, message);
    emit errorsChanged();
}

void ModelDownloader::download(const WhisperModel& model)
{
    if (m_progress.contains(model.fileName))
        return;
    if (model.isInstalled())
        return;
    if (m_errors.remove(model.fileName) > 0)
        emit errorsChanged();

    // A disk without room for the model is named before anything is fetched.
    const qint64 needed = model.sizeMB * kBytesPerMB;
    const qint64 free = freeBytes(Config::modelsDir());
    if (free >= 0 && free < needed) {
        setError(model.fileName, notEnoughSpace(needed, free));
        return;
    }

    m_progress.insert(model.fileName, 0.0);
    emit progressChanged();

    QNetworkRequest request(model.downloadURL());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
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
    transfer->stallTimer = std::make_unique<QTimer>();
    connect(transfer->stallTimer.get(), &QTimer::timeout, this, [this, id] { onStallCheck(id); });
    transfer->stallTimer->start(m_stallLimit);
    m_transfers.emplace(id, std::move(transfer));

    connect(reply, &QNetworkReply::metaDataChanged, this, [this, id] { onHeaders(id); });
    connect(reply, &QIODevice::readyRead, this, [this, id] { onReadyRead(id); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, id](qint64 received, qint64 total) { onProgress(id, received, total); });
    connect(reply, &QNetworkReply::finished, this, [this, id] { onFinished(id); });
}

void ModelDownloader::fail(Transfer& transfer, const QString& message)
{
    if (transfer.failure.isEmpty())
        transfer.failure = message;
    if (!transfer.reply->isFinished())
        transfer.reply->abort();
}

void ModelDownloader::onHeaders(quint64 id)
{
    const auto it = m_transfers.find(id);
    if (it == m_transfers.end())
        return;
    Transfer& transfer = *it->second;
    QNetworkReply* reply = transfer.reply;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    // Now the real size is known: the disk must hold it.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
        return;
    const qint64 free = freeBytes(Config::modelsDir());
    if (free >= 0 && free < length.toLongLong())
        fail(transfer, notEnoughSpace(length.toLongLong(), free));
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
    // moved into place; otherwise this hidden name, which does not end in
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
        // A body that does not start like a model is not fetched to its end.
        if (transfer.head.size() < modelSignature().size()) {
            transfer.head += chunk.left(modelSignature().size() - transfer.head.size());
            if (!modelSignature().startsWith(transfer.head)) {
                fail(transfer, notAModel(transfer.head + chunk, reply));
                return;
            }
        }
        if (transfer.file->write(chunk) != chunk.size()) {
            fail(transfer, writeFailure(transfer, chunk.size()));
            return;
        }
        transfer.written += chunk.size();
    }
}

QString ModelDownloader::writeFailure(const Transfer& transfer, qint64 wanted)
{
    // Qt reports a full disk (ENOSPC) as a resource error; a write the disk
    // could take only part of comes back short, with no error at all.
    const bool full = transfer.file->error() == QFileDevice::ResourceError
        || freeBytes(QFileInfo(transfer.file->fileName()).absolutePath()) < wanted;
    if (!full)
        return transfer.file->errorString();
    const qint64 length = transfer.reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    return tr("The disk is full: the model needs %1 of free space.")
        .arg(neededLabel(std::max(length, transfer.model.sizeMB * kBytesPerMB)));
}

void ModelDownloader::onProgress(quint64 id, qint64 received, qint64 total)
{
    const auto it = m_transfers.find(id);
    if (it == m_transfers.end())
        return;
    it->second->received = received;
    if (total < 1)
        return;
    // Without a length Qt still reports received/received as the body ends;
    // that is not a known length, so the entry stays 0 until the transfer ends.
    if (!it->second->reply->header(QNetworkRequest::ContentLengthHeader).isValid())
        return;
    const double fraction = qBound(0.0, static_cast<double>(received) / static_cast<double>(total), 1.0);
    m_progress.insert(it->second->model.fileName, fraction);
    emit progressChanged();
}

void ModelDownloader::onStallCheck(quint64 id)
{
    const auto it = m_transfers.find(id);
    if (it == m_transfers.end())
        return;
    Transfer& transfer = *it->second;
    if (transfer.received - transfer.receivedAtLastCheck < kMinProgressBytes) {
        const qint64 seconds = (m_stallLimit.count() + 999) / 1000;
        fail(transfer, tr("The download stalled: no progress for %1 seconds.").arg(seconds));
        return;
    }
    transfer.receivedAtLastCheck = transfer.received;
}

QString ModelDownloader::install(Transfer& transfer)
{
    // A complete body of the length the server gave (see onFinished), or one
    // without a length.
    QNetworkReply* reply = transfer.reply;
    if (transfer.written == 0)
        return tr("The server sent an empty file instead of the model.");
    if (transfer.head != modelSignature())
        return notAModel(transfer.head, reply);
    if (!ensureFile(transfer))
        return transfer.failure;
    if (!transfer.file->flush())
        return writeFailure(transfer, 1);
    // Without a length from the server, the model's own structure says
    // whether all of it arrived.
    if (!reply->header(QNetworkRequest::ContentLengthHeader).isValid()) {
        const QString problem = GgmlModelFile::problem(transfer.file->fileName());
        if (!problem.isEmpty())
            return problem;
    }

    // The body gets a name of its own beside the destination, then replaces
    // whatever is there in one rename: an older file stays until that moment.
    const QString destination = transfer.model.path();
    const QString staging = QFileInfo(destination).absolutePath() + QStringLiteral("/.") + transfer.model.fileName
        + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".download");
    if (!transfer.file->rename(staging))
        return transfer.file->errorString();
    transfer.file->setAutoRemove(false);
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(destination).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(staging);
        return why;
    }
    return {};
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
    transfer->stallTimer.reset();
    QNetworkReply* reply = transfer->reply;
    reply->deleteLater();

    // The status of the final response: redirects have been followed.
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;

    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    QString failure;
    if (!transfer->failure.isEmpty())
        failure = transfer->failure;
    else if (status != 0 && status != 200)
        failure = tr("Download failed (HTTP %1)").arg(status);
    else if (status == 200 && length.toLongLong() > transfer->written)
        failure = tr("The download was cut short: %1 of %2 arrived.")
                      .arg(neededLabel(transfer->written), neededLabel(length.toLongLong()));
    else if (offline(reply->error(), reply->errorString()))
        failure = offlineText();
    else if (reply->error() != QNetworkReply::NoError)
        failure = reply->errorString();  // refused, reset: the transfer's own words
    else if (status == 0)
        failure = tr("Download failed (HTTP 0)");
    else
        failure = install(*transfer);
    transfer->file.reset();  // closes, and removes the temporary file unless it was moved

    m_progress.remove(transfer->model.fileName);
    emit progressChanged();
    if (!failure.isEmpty()) {
        setError(transfer->model.fileName, failure);
        return;
    }
    emit modelInstalled(transfer->model);
}

}  // namespace sayvane
