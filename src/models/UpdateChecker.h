#pragma once

#include "core/Clock.h"
#include "core/UserDefaults.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QJsonValue;

namespace sayvane {

// Finds out whether a newer build has been published, from a small JSON
// manifest ("version", "url", "build", "notes"). It never downloads or
// installs anything. A manifest larger than 64 KB is not read, and one whose
// version is longer than 64 characters is ignored. Automatic checks run at most once per 20 hours; the time
// of the last check is kept in the user defaults. Lives on the main thread.
class UpdateChecker final : public QObject {
    Q_OBJECT

public:
    struct Available {
        QString version;
        qint64 build = 0;
        QUrl url;
        QString notes;

        bool operator==(const Available& other) const = default;
    };

    static constexpr const char* lastCheckKey = UserDefaults::kLastUpdateCheck;
    static constexpr double minInterval = 72000.0;  // seconds
    static constexpr int requestTimeoutMs = 15000;

    // The running version and build number, as text.
    struct Build {
        QString version;
        QString number;
        // This program's.
        static Build running();
    };

    explicit UpdateChecker(Clock& clock = Clock::system(), Build running = Build::running(), QObject* parent = nullptr);
    ~UpdateChecker() override;

    // <update host>/sayvane-version.json; empty when this build has no host.
    static QUrl manifestURL();

    // Does nothing unless `enabled`. Unless `force`, also does nothing while
    // the last check is less than 20 hours ago. Otherwise stores now as the
    // last check and then requests the manifest. Returns at once.
    void checkIfDue(bool enabled, bool force);

    // The newest offer found during this run; never cleared.
    const std::optional<Available>& available() const { return m_available; }

    // The running build number; 0 when it is missing or not an integer.
    qint64 currentBuild() const;
    // "Sayvane/<version>", with "?" for a build without a version.
    QString userAgent() const;

    // A build number: an optional sign and decimal digits, fitting 64 bits.
    static std::optional<qint64> parseBuild(const QString& text);
    // The manifest's "build": an integral JSON number or a digit string;
    // anything else is 0.
    static qint64 manifestBuild(const QJsonValue& value);

signals:
    void availableChanged();
    // Each time a check finds a newer build, after `available` is set.
    void updateFound(const UpdateChecker::Available& offer);
    // Each requested check that could not read a manifest (no answer, not
    // a manifest), with the reason in words. Main thread.
    void checkFailed(const QString& reason);
    // Each requested check that read the manifest and found nothing newer.
    void upToDate();

private:
    void fetch();
    void handle(const QByteArray& body);

    Clock& m_clock;
    QNetworkAccessManager* m_session = nullptr;
    std::optional<Available> m_available;
    QString m_version;
    QString m_build;
};

}  // namespace sayvane
