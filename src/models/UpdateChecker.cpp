#include "models/UpdateChecker.h"

#include "config/Log.h"
#include "core/AppInfo.h"
#include "core/ServiceSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <memory>

namespace sayvane {

namespace {

// A manifest is a few lines; anything larger is not one and is not read.
constexpr qint64 kMaxManifestBytes = 64 * 1024;
constexpr qsizetype kMaxVersionLength = 64;

}  // namespace

UpdateChecker::Build UpdateChecker::Build::running() { return {AppInfo::version(), AppInfo::buildNumber()}; }

UpdateChecker::UpdateChecker(Clock& clock, Build running, QObject* parent)
    : QObject(parent), m_clock(clock), m_version(std::move(running.version)), m_build(std::move(running.number))
{}

UpdateChecker::~UpdateChecker() = default;

QUrl UpdateChecker::manifestURL()
{
    QString host = ServiceSettings::updateHost();
    if (host.isEmpty())
        return {};
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return QUrl(host + QStringLiteral("/sayvane-version.json"));
}

qint64 UpdateChecker::currentBuild() const { return parseBuild(m_build).value_or(0); }

QString UpdateChecker::userAgent() const
{
    return QStringLiteral("Sayvane/") + (m_version.isEmpty() ? QStringLiteral("?") : m_version);
}

std::optional<qint64> UpdateChecker::parseBuild(const QString& text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

qint64 UpdateChecker::manifestBuild(const QJsonValue& value)
{
    if (value.isString())
        return parseBuild(value.toString()).value_or(0);
    if (value.isDouble()) {
        const double number = value.toDouble();
        // 2^63 itself does not fit; every double below it that is integral does.
        constexpr double limit = 9223372036854775808.0;
        if (std::isfinite(number) && std::trunc(number) == number && number >= -limit && number < limit)
            return static_cast<qint64>(number);
    }
    return 0;
}

void UpdateChecker::checkIfDue(bool enabled, bool force)
{
    if (!enabled)
        return;
    const double now = m_clock.secondsSinceEpoch();
    if (!force) {
        const double last =
            UserDefaults::doubleValue(QString::fromLatin1(lastCheckKey), std::numeric_limits<double>::quiet_NaN());
        // A future time (the clock was set back) holds off checks too.
        if (std::isfinite(last) && now - last < minInterval)
            return;
    }
    // Stored first, so a failed request still counts as the check.
    UserDefaults::setValue(QString::fromLatin1(lastCheckKey), now);
    fetch();
}

void UpdateChecker::fetch()
{
    const QUrl url = manifestURL();
    if (url.isEmpty()) {
        emit checkFailed(tr("This build has no address to check for updates."));
        return;
    }
    if (!m_session)
        m_session = new QNetworkAccessManager(this);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(requestTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());

    QNetworkReply* reply = m_session->get(request);
    // The network side stops reading just past the limit, and the request is
    // ended as soon as the answer is known to be larger.
    reply->setReadBufferSize(kMaxManifestBytes + 1);
    auto tooLarge = std::make_shared<bool>(false);
    auto checkSize = [reply, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const bool announced = length.isValid() && length.toLongLong() > kMaxManifestBytes;
        if (announced || reply->bytesAvailable() > kMaxManifestBytes) {
            *tooLarge = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, checkSize);
    connect(reply, &QIODevice::readyRead, this, checkSize);
    // The time-out above is for a silent server; one that trickles is cut too.
    auto late = std::make_shared<bool>(false);
    m_clock.singleShot(std::chrono::milliseconds(requestTimeoutMs), reply, [reply, late] {
        *late = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, tooLarge, late] {
        reply->deleteLater();
        if (*tooLarge) {
            emit checkFailed(tr("The answer was larger than a version manifest."));
            return;
        }
        // Cut at the deadline, or by the network side's own time-out (the
        // only other abort): whatever part of the answer came is not read.
        if (*late || reply->error() == QNetworkReply::OperationCanceledError) {
            emit checkFailed(tr("The update server did not answer within %1 seconds.").arg(requestTimeoutMs / 1000));
            return;
        }
        // Any status will do as long as the body is a manifest.
        const QByteArray body = reply->readAll();
        if (body.isEmpty() && reply->error() != QNetworkReply::NoError) {
            emit checkFailed(reply->errorString());
            return;
        }
        handle(body);
    });
}

void UpdateChecker::handle(const QByteArray& body)
{
    const QString notAManifest = tr("The answer was not a version manifest.");
    if (body.isEmpty()) {
        emit checkFailed(notAManifest);
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        emit checkFailed(notAManifest);
        return;
    }
    const QJsonObject manifest = document.object();

    const QJsonValue version = manifest.value(QStringLiteral("version"));
    const QJsonValue urlText = manifest.value(QStringLiteral("url"));
    if (!version.isString() || !urlText.isString() || version.toString().size() > kMaxVersionLength) {
        emit checkFailed(notAManifest);
        return;
    }
    // Only a web address is offered: the entry must never open a local file,
    // a script or some other scheme's handler.
    const QUrl url(urlText.toString(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        || url.host().isEmpty()) {
        emit checkFailed(notAManifest);
        return;
    }

    const qint64 build = manifestBuild(manifest.value(QStringLiteral("build")));
    const qint64 running = currentBuild();
    if (running < build) {
        const QJsonValue notes = manifest.value(QStringLiteral("notes"));
        Available offer{version.toString(), build, url, notes.isString() ? notes.toString() : QString()};
        Log::log(QStringLiteral("update: build %1 (%2) available \u2014 running %3")
                     .arg(QString::number(build), offer.version, QString::number(running)));
        m_available = offer;
        emit availableChanged();
        emit updateFound(offer);
    } else {
        Log::log(QStringLiteral("update: up to date (latest build %1, running %2)").arg(build).arg(running));
        emit upToDate();
    }
}

}  // namespace sayvane
