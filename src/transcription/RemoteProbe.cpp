#include "transcription/RemoteProbe.h"

#include "transcription/HttpAnswer.h"
#include "transcription/RemoteEndpoint.h"
#include "transcription/RemoteService.h"
#include "transcription/RemoteTranscriber.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

namespace sayvane::RemoteProbe {

namespace {

struct Findings {
    QString title;
    QString key;
    QUrl modelsUrl;
    std::chrono::milliseconds within;
    std::optional<HttpAnswer> models;
    std::optional<QStringList> ids;
    std::optional<HttpAnswer> health;  // only asked of custom servers
    bool wantsHealth = false;
    std::function<void(const Report&)> done;
};

QString healthNote(const Findings& f)
{
    if (!f.health || f.health->transportError || f.health->cut != HttpAnswer::Cut::none || f.health->status == 404)
        return {};
    if (f.health->isSuccess())
        return QLatin1Char(' ') + QCoreApplication::translate("RemoteProbe", "Its health check says it is well.");
    return QLatin1Char(' ')
        + QCoreApplication::translate("RemoteProbe", "Its health check fails (HTTP %1).").arg(f.health->status);
}

Report reportOf(const Findings& f)
{
    Report report;
    const HttpAnswer& a = *f.models;
    if (a.cut != HttpAnswer::Cut::none) {
        report.summary = QCoreApplication::translate("RemoteProbe", "%1 did not answer within %2 seconds.")
                             .arg(f.title)
                             .arg(HttpLimits::wholeSeconds(f.within));
        return report;
    }
    if (a.transportError) {
        report.summary = QCoreApplication::translate("RemoteProbe", "Cannot reach %1: %2")
                             .arg(f.title, RemoteService::withoutKey(a.transportError->message, f.key));
        return report;
    }
    report.reachable = true;
    const QString health = healthNote(f);
    if (a.isRedirect()) {
        report.summary = QCoreApplication::translate(
                             "RemoteProbe", "%1 redirects to %2; Sayvane sends nothing there. Check the base URL.")
                             .arg(f.title, a.redirectTarget.toDisplayString(QUrl::RemoveUserInfo));
        return report;
    }
    if (a.status == 401 || a.status == 403) {
        report.needsKey = true;
        const QString message = RemoteService::withoutKey(a.serviceMessage(), f.key);
        report.summary = f.key.isEmpty()
            ? QCoreApplication::translate("RemoteProbe", "%1 is reachable and needs an API key.").arg(f.title)
            : QCoreApplication::translate("RemoteProbe", "%1 is reachable but did not accept the API key%2")
                  .arg(f.title, message.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + message);
        return report;
    }
    if (f.ids) {
        report.models = *f.ids;
        const QString keyNote = f.key.isEmpty()
            ? QLatin1Char(' ') + QCoreApplication::translate("RemoteProbe", "No API key is needed.")
            : QString();
        report.summary =
            (report.models.isEmpty()
                 ? QCoreApplication::translate("RemoteProbe", "%1 is reachable; it lists no models.").arg(f.title)
                 : QCoreApplication::translate("RemoteProbe", "%1 is reachable and offers %n model(s).", nullptr,
                                               int(report.models.size()))
                       .arg(f.title))
            + keyNote + health;
        return report;
    }
    if (a.isSuccess() || a.status == 404 || a.status == 405) {
        report.summary =
            QCoreApplication::translate("RemoteProbe", "%1 is reachable but lists no models; type the model name.")
                .arg(f.title)
            + health;
        return report;
    }
    const QString message = RemoteService::withoutKey(a.serviceMessage(), f.key);
    report.summary = QCoreApplication::translate("RemoteProbe", "%1 answered the model list with HTTP %2%3")
                         .arg(f.title)
                         .arg(a.status)
                         .arg(message.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + message)
        + health;
    return report;
}

void finishIfDone(const std::shared_ptr<Findings>& f)
{
    if (!f->models || (f->wantsHealth && !f->health) || !f->done)
        return;
    const auto done = std::move(f->done);
    f->done = {};
    done(reportOf(*f));
}

}  // namespace

void probe(const Config& config, Clock& clock, std::function<void(const Report&)> done,
           std::chrono::milliseconds within)
{
    const QString base = RemoteTranscriber::baseURL(config);
    const std::optional<QUrl> models = RemoteEndpoint::modelsURL(base);
    if (!models) {
        Report report;
        report.summary =
            QCoreApplication::translate("RemoteProbe", "Set the base URL for the custom provider in Settings.");
        done(report);
        return;
    }
    auto f = std::make_shared<Findings>();
    f->title = title(config.provider);
    f->key = config.apiKey();
    f->modelsUrl = *models;
    f->within = within;
    f->done = std::move(done);
    f->wantsHealth = config.provider == TranscriptionProvider::custom;

    RemoteService::fetchModels(*models, f->key, within, clock,
                               [f](const HttpAnswer& answer, const std::optional<QStringList>& ids) {
                                   f->models = answer;
                                   f->ids = ids;
                                   finishIfDone(f);
                               });
    if (f->wantsHealth) {
        // The health check needs no key, so none is sent.
        HttpExchange::get(RemoteService::network(), QNetworkRequest(*RemoteEndpoint::healthURL(base)),
                          HttpLimits{within, within, 64 * 1024}, clock, [f](const HttpAnswer& answer) {
                              f->health = answer;
                              finishIfDone(f);
                          });
    }
}

}  // namespace sayvane::RemoteProbe
