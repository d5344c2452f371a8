#pragma once

#include "models/WhisperModel.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QNetworkAccessManager;

namespace sayvane {

// Fetches catalog models from the model repository into the models folder.
// Lives on the main thread; every published change happens there.
//
// Each body is streamed to a temporary file inside the models folder (an
// unnamed one where the system allows it, so not even a crash leaves it
// behind). It becomes the model only when the final response, after
// redirects, is a 200 that gave its length, whose body arrived in full and
// starts with the ggml model signature; it then replaces any file of that name
// in one rename, so an old file is never removed first. Anything else
// discards the temporary file and says in words what went wrong. The free
// disk space is checked before a transfer starts and again once the server
// has said how large the file is. At most 1 MB of a body waits in memory.
// Downloads cannot be cancelled and are not resumed after the program ends.
class ModelDownloader final : public QObject {
    Q_OBJECT

public:
    explicit ModelDownloader(QObject* parent = nullptr);
    ~ModelDownloader() override;

    // Starts fetching `model`, unless a transfer for its file name is already
    // running or the model is installed (then nothing happens at all, and an
    // old error message stays). Clears the model's old error and sets its
    // progress to 0. Returns at once; when the disk has clearly too little
    // space for the model, the error is set before it returns and nothing is
    // requested.
    void download(const WhisperModel& model);

    // Fraction received (0…1) per running download, keyed by file name. Stays
    // 0 while the server has not said how long the body is.
    const QMap<QString, double>& progress() const { return m_progress; }
    // The last failure message per file name, until the next download of it.
    const QMap<QString, QString>& errors() const { return m_errors; }
    // The running transfers by their identifier.
    QMap<quint64, WhisperModel> tasks() const;

    // A transfer that moves less than 64 KB within this time has stalled and
    // fails (60 s unless changed).
    void setStallLimit(std::chrono::milliseconds limit) { m_stallLimit = limit; }

    // The first bytes of every ggml model file.
    static const QByteArray& modelSignature();
    // What a download says when this computer is offline (the host is not
    // found, the network is unreachable): the ways that need no network.
    static QString offlineText();
    // Free bytes for a new file in `folder` (or the nearest folder above it
    // that exists), or -1 when the system does not say.
    static qint64 freeBytes(const QString& folder);

signals:
    void progressChanged();
    // Once per successful download, after the file is at its final path.
    void modelInstalled(const WhisperModel& model);
    void errorsChanged();

private:
    struct Transfer;

    QNetworkAccessManager* session();
    void onHeaders(quint64 id);
    void onReadyRead(quint64 id);
    void onProgress(quint64 id, qint64 received, qint64 total);
    void onStallCheck(quint64 id);
    void onFinished(quint64 id);
    // Ends the transfer early with `message` as its failure.
    void fail(Transfer& transfer, const QString& message);
    // Opens the transfer's temporary file, creating the models folder first.
    // On failure it returns false and leaves the reason in the transfer.
    bool ensureFile(Transfer& transfer);
    // Checks the body and moves it into place; the failure message, or empty.
    QString install(Transfer& transfer);
    // Why writing `wanted` bytes to the temporary file failed, in words.
    static QString writeFailure(const Transfer& transfer, qint64 wanted);
    void setError(const QString& fileName, const QString& message);

    QNetworkAccessManager* m_session = nullptr;
    std::map<quint64, std::unique_ptr<Transfer>> m_transfers;
    QMap<QString, double> m_progress;
    QMap<QString, QString> m_errors;
    quint64 m_nextId = 1;
    std::chrono::milliseconds m_stallLimit{60000};
};

}  // namespace sayvane
