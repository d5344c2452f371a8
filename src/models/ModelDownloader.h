#pragma once

#include "models/WhisperModel.h"

#include <QMap>
#include <QObject>
#include <QString>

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
// behind) and renamed into place only when the final response, after
// redirects, is a 200 whose body arrived in full; anything else discards the
// temporary file. At most 1 MB of a body waits in memory. Downloads cannot be
// cancelled and are not resumed after the program ends.
class ModelDownloader final : public QObject {
    Q_OBJECT

public:
    explicit ModelDownloader(QObject* parent = nullptr);
    ~ModelDownloader() override;

    // Starts fetching `model`, unless a transfer for its file name is already
    // running or the model is installed (then nothing happens at all, and an
    // old error message stays). Clears the model's old error and sets its
    // progress to 0. Returns at once.
    void download(const WhisperModel& model);

    // Fraction received (0…1) per running download, keyed by file name. Stays
    // 0 while the server has not said how long the body is.
    const QMap<QString, double>& progress() const { return m_progress; }
    // The last failure message per file name, until the next download of it.
    const QMap<QString, QString>& errors() const { return m_errors; }
    // The running transfers by their identifier.
    QMap<quint64, WhisperModel> tasks() const;

    // Idle time after which a stalled transfer fails (60 s unless changed).
    void setTransferTimeout(int milliseconds) { m_transferTimeoutMs = milliseconds; }

    // Called once per successful download, after the file is at its final path.
    std::function<void(const WhisperModel&)> onModelInstalled;

signals:
    void progressChanged();
    void errorsChanged();

private:
    struct Transfer;

    QNetworkAccessManager* session();
    void onReadyRead(quint64 id);
    void onProgress(quint64 id, qint64 received, qint64 total);
    void onFinished(quint64 id);
    // Opens the transfer's temporary file, creating the models folder first.
    // On failure it returns false and leaves the reason in the transfer.
    bool ensureFile(Transfer& transfer);

    QNetworkAccessManager* m_session = nullptr;
    std::map<quint64, std::unique_ptr<Transfer>> m_transfers;
    QMap<QString, double> m_progress;
    QMap<QString, QString> m_errors;
    quint64 m_nextId = 1;
    int m_transferTimeoutMs = 60000;
};

}  // namespace sayvane
