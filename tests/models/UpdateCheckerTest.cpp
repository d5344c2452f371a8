#include "models/UpdateChecker.h"

#include "config/Log.h"
#include "core/ManualClock.h"
#include "core/UserDefaults.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"
#include "support/TestHome.h"
#include "support/http/LocalHttpServer.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using namespace sayvane;
using sayvane::test::HttpResponse;

namespace {

constexpr double kHour = 3600.0;
const char* const kKey = UserDefaults::kLastUpdateCheck;

QStringList logMessages()
{
    Log::flush();
    QFile file(Log::dir() + "/sayvane.log");
    QStringList messages;
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        messages.append(line.mid(20));  // after "yyyy-MM-dd HH:mm:ss "
    return messages;
}

// Lets a response that is being ignored arrive and be handled.
void settle()
{
    test::waitUntil([] { return false; }, 300);
}

class UpdateCheckerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        host = std::make_unique<test::ScopedEnv>("SAYVANE_UPDATE_HOST", server.baseUrl().toUtf8());
        QObject::connect(&checker, &UpdateChecker::updateFound, [this](const UpdateChecker::Available& offer) {
            found.append(offer);
            availableAtCallback = checker.available();
        });
        serveManifest(R"({"version": "1.5", "build": 43, "url": "https://example.org/get", "notes": "Faster."})");
    }

    void serveManifest(const QByteArray& json, int status = 200)
    {
        server.route("GET", "/sayvane-version.json", HttpResponse::json(json, status));
    }

    double now() const { return clock.secondsSinceEpoch(); }
    double stored() const { return UserDefaults::doubleValue(kKey, -1.0); }

    test::LocalHttpServer server;
    std::unique_ptr<test::ScopedEnv> host;
    ManualClock clock;
    UpdateChecker checker{clock, {"1.4", "42"}};
    QList<UpdateChecker::Available> found;
    std::optional<UpdateChecker::Available> availableAtCallback;
};

TEST_F(UpdateCheckerTest, AutomaticChecksRunOncePer20Hours)
{
    struct Case {
        const char* name;
        std::optional<QVariant> lastCheck;  // relative to now, in hours, or a raw value
        bool due;
    };
    const QList<Case> cases{
        {"never checked", std::nullopt, true},
        {"19 hours ago", -19.0, false},
        {"just under 20 hours", -19.99, false},
        {"20 hours ago", -20.0, true},
        {"three days ago", -72.0, true},
        {"an hour in the future", 1.0, false},
        {"not a date", QVariant(QStringLiteral("yesterday")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::remove(kKey);
        double before = -1.0;
        if (c.lastCheck) {
            if (c.lastCheck->typeId() == QMetaType::Double)
                before = now() + c.lastCheck->toDouble() * kHour;
            UserDefaults::setValue(kKey, before >= 0 ? QVariant(before) : *c.lastCheck);
        }
        const int requests = server.requestCount();
        checker.checkIfDue(true, false);
        if (c.due) {
            EXPECT_DOUBLE_EQ(stored(), now());
            EXPECT_TRUE(server.waitForRequests(requests + 1));
        } else {
            EXPECT_DOUBLE_EQ(stored(), before);
            settle();
            EXPECT_EQ(server.requestCount(), requests);
        }
    }
}

TEST_F(UpdateCheckerTest, AFutureTimestampHoldsOffUntil20HoursAfterIt)
{
    UserDefaults::setValue(kKey, now() + 5 * kHour);
    clock.setWallClock(clock.now().addSecs(24 * 3600));  // 19 hours after the stored time
    checker.checkIfDue(true, false);
    clock.setWallClock(clock.now().addSecs(3600));  // 20 hours after it
    checker.checkIfDue(true, false);
    ASSERT_TRUE(server.waitForRequests(1));
    settle();
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_DOUBLE_EQ(stored(), now());
}

TEST_F(UpdateCheckerTest, ForcedChecksIgnoreTheIntervalButNotEnabled)
{
    UserDefaults::setValue(kKey, now() - kHour);
    checker.checkIfDue(false, true);
    checker.checkIfDue(false, false);
    settle();
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_DOUBLE_EQ(stored(), now() - kHour);

    clock.advance(10s);
    checker.checkIfDue(true, true);
    EXPECT_DOUBLE_EQ(stored(), now());
    EXPECT_TRUE(server.waitForRequests(1));
}

TEST_F(UpdateCheckerTest, TheTimestampIsStoredBeforeTheRequestSoAFailureCountsAsTheCheck)
{
    double storedWhenAsked = -1.0;
    QString failure;
    QObject::connect(&checker, &UpdateChecker::checkFailed, [&](const QString& reason) { failure = reason; });
    server.route("GET", "/sayvane-version.json", [&](const test::HttpRequest&) {
        storedWhenAsked = stored();
        HttpResponse dropped;
        dropped.dropConnection = true;
        return dropped;
    });
    checker.checkIfDue(true, false);
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_DOUBLE_EQ(storedWhenAsked, now());
    settle();
    EXPECT_TRUE(found.isEmpty());
    EXPECT_TRUE(logMessages().isEmpty());
    EXPECT_FALSE(failure.isEmpty()) << "the failure is reported with its reason";

    const int requests = server.requestCount();
    clock.advance(1h);
    checker.checkIfDue(true, false);
    settle();
    EXPECT_EQ(server.requestCount(), requests);
}

TEST_F(UpdateCheckerTest, ANewerBuildIsOfferedLoggedAndPublished)
{
    checker.checkIfDue(true, true);
    ASSERT_TRUE(test::waitUntil([&] { return !found.isEmpty(); }));

    const UpdateChecker::Available expected{"1.5", 43, QUrl("https://example.org/get"), "Faster."};
    EXPECT_EQ(found, QList<UpdateChecker::Available>{expected});
    EXPECT_EQ(availableAtCallback, expected);
    EXPECT_EQ(checker.available(), expected);
    EXPECT_EQ(logMessages(), QStringList{QString::fromUtf8("update: build 43 (1.5) available \u2014 running 42")});

    const QList<test::HttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("User-Agent"), "Sayvane/1.4");

    // A later check that finds nothing leaves the offer; a newer one replaces it.
    serveManifest(R"({"version": "1.4", "build": 42, "url": "https://example.org/get"})");
    checker.checkIfDue(true, true);
    ASSERT_TRUE(test::waitUntil([] { return logMessages().size() == 2; }));
    EXPECT_EQ(checker.available(), expected);
    serveManifest(R"({"version": "1.6", "build": "44", "url": "http://example.org/1.6"})");
    checker.checkIfDue(true, true);
    ASSERT_TRUE(test::waitUntil([&] { return found.size() == 2; }));
    EXPECT_EQ(checker.available(), (UpdateChecker::Available{"1.6", 44, QUrl("http://example.org/1.6"), ""}));
}

TEST_F(UpdateCheckerTest, ManifestVariants)
{
    struct Case {
        QByteArray manifest;
        QString runningBuild;
        QString logLine;  // empty: the manifest is ignored, nothing is logged
        std::optional<UpdateChecker::Available> offer;
        int status = 200;
    };
    const QUrl url("https://example.org/get");
    const QList<Case> cases{
        {R"({"version": "1.4", "build": 42, "url": "https://example.org/get"})", "42",
         "update: up to date (latest build 42, running 42)", std::nullopt},
        {R"({"version": "1.5", "build": "43", "url": "https://example.org/get"})", "42",
         "update: build 43 (1.5) available \u2014 running 42", UpdateChecker::Available{"1.5", 43, url, ""}},
        {R"({"version": "1.5", "build": "+43", "url": "https://example.org/get", "notes": 7})", "42",
         "update: build 43 (1.5) available \u2014 running 42", UpdateChecker::Available{"1.5", 43, url, ""}},
        {R"({"version": "1.5", "url": "https://example.org/get"})", "42",
         "update: up to date (latest build 0, running 42)", std::nullopt},
        {R"({"version": "1.5", "build": 43.5, "url": "https://example.org/get"})", "42",
         "update: up to date (latest build 0, running 42)", std::nullopt},
        {R"({"version": "1.5", "build": "4.3", "url": "https://example.org/get"})", "42",
         "update: up to date (latest build 0, running 42)", std::nullopt},
        {R"({"version": "1.5", "build": true, "url": "https://example.org/get"})", "42",
         "update: up to date (latest build 0, running 42)", std::nullopt},
        {R"({"version": "0.2", "build": 1, "url": "https://example.org/get", "notes": "First."})", "1.2.3",
         "update: build 1 (0.2) available \u2014 running 0", UpdateChecker::Available{"0.2", 1, url, "First."}},
        {R"({"version": "1.5", "build": 43, "url": "https://example.org/get"})", "",
         "update: build 43 (1.5) available \u2014 running 0", UpdateChecker::Available{"1.5", 43, url, ""}},
        // The status is not looked at: a manifest is a manifest.
        {R"({"version": "1.5", "build": 43, "url": "https://example.org/get"})", "42",
         "update: build 43 (1.5) available \u2014 running 42", UpdateChecker::Available{"1.5", 43, url, ""}, 404},
        // Ignored altogether.
        {R"({"build": 43, "url": "https://example.org/get"})", "42", "", std::nullopt},
        {R"({"version": 15, "build": 43, "url": "https://example.org/get"})", "42", "", std::nullopt},
        {R"({"version": "1.5", "build": 43})", "42", "", std::nullopt},
        {R"({"version": "1.5", "build": 43, "url": "not a url at all"})", "42", "", std::nullopt},
        {R"({"version": "1.5", "build": 43, "url": "file:///home/user/payload.sh"})", "42", "", std::nullopt},
        {R"j({"version": "1.5", "build": 43, "url": "javascript:alert(1)"})j", "42", "", std::nullopt},
        {R"({"version": "1.5", "build": 43, "url": "ftp://example.org/get"})", "42", "", std::nullopt},
        {R"({"version": "1.5", "build": 43, "url": "https:///nohost"})", "42", "", std::nullopt},
        {R"([{"version": "1.5", "build": 43, "url": "https://example.org/get"}])", "42", "", std::nullopt},
        {"<html><body>Internal error</body></html>", "42", "", std::nullopt, 500},
        {"", "42", "", std::nullopt},
        // A version string longer than 64 characters is no version.
        {R"({"version": ")" + QByteArray(65, '9') + R"(", "build": 43, "url": "https://example.org/get"})", "42", "",
         std::nullopt},
        {R"({"version": ")" + QByteArray(64, '9') + R"(", "build": 43, "url": "https://example.org/get"})", "42",
         "update: build 43 (" + QString(64, '9') + ") available \u2014 running 42",
         UpdateChecker::Available{QString(64, '9'), 43, url, ""}},
        // Nor is a manifest beyond 64 KB, whatever it holds.
        {R"({"version": "1.5", "build": 43, "url": "https://example.org/get", "notes": ")" + QByteArray(70000, 'n')
             + R"("})",
         "42", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest.toStdString() + " running " + c.runningBuild.toStdString());
        UpdateChecker fresh(clock, {"1.4", c.runningBuild});
        std::optional<UpdateChecker::Available> offered;
        QObject::connect(&fresh, &UpdateChecker::updateFound,
                         [&](const UpdateChecker::Available& offer) { offered = offer; });
        // Every check ends in exactly one of: an offer, "up to date", a failure.
        QStringList outcomes;
        QObject::connect(&fresh, &UpdateChecker::upToDate, [&] { outcomes << "up to date"; });
        QObject::connect(&fresh, &UpdateChecker::checkFailed, [&](const QString& reason) {
            EXPECT_FALSE(reason.isEmpty());
            outcomes << "failed";
        });
        serveManifest(c.manifest, c.status);
        const QStringList before = logMessages();
        const int requests = server.requestCount();

        fresh.checkIfDue(true, true);
        ASSERT_TRUE(server.waitForRequests(requests + 1));
        if (c.logLine.isEmpty())
            settle();
        else
            ASSERT_TRUE(test::waitUntil([&] { return logMessages().size() > before.size(); }));

        EXPECT_EQ(logMessages().mid(before.size()), c.logLine.isEmpty() ? QStringList() : QStringList{c.logLine});
        EXPECT_EQ(offered, c.offer);
        EXPECT_EQ(fresh.available(), c.offer);
        const QString outcome = c.offer ? "" : c.logLine.isEmpty() ? "failed" : "up to date";
        EXPECT_EQ(outcomes, outcome.isEmpty() ? QStringList() : QStringList{outcome});
    }
}

TEST_F(UpdateCheckerTest, AHugeManifestIsNeverReadWhole)
{
    for (const bool withLength : {true, false}) {
        SCOPED_TRACE(withLength ? "with a length" : "without a length");
        HttpResponse huge = HttpResponse::json("");
        huge.generatedBytes = qint64(1) << 30;
        huge.noContentLength = !withLength;
        server.route("GET", "/sayvane-version.json", huge);
        const qint64 sentBefore = server.bodyBytesSent();
        const int requests = server.requestCount();
        checker.checkIfDue(true, true);
        ASSERT_TRUE(server.waitForRequests(requests + 1));
        settle();
        EXPECT_LT(server.bodyBytesSent() - sentBefore, qint64(100) << 20);  // of 1 GB
        EXPECT_FALSE(checker.available());
    }
}

TEST_F(UpdateCheckerTest, AManifestThatTricklesOrNeverComesIsCutAtItsDeadlineAndSaysSo)
{
    HttpResponse trickle = HttpResponse::json(R"({"version": "1.5", "build": 43, "url": "https://example.org/get"})");
    trickle.trickleIntervalMs = 10;
    HttpResponse silent = HttpResponse::json(R"({"version": "1.5", "build": 43, "url": "https://example.org/get"})");
    silent.delayMs = 60000;
    for (const auto& [name, response] : {std::pair{"trickling", trickle}, {"silent", silent}}) {
        SCOPED_TRACE(name);
        UpdateChecker fresh(clock, {"1.4", "42"});
        QStringList failures;
        QObject::connect(&fresh, &UpdateChecker::checkFailed, [&](const QString& reason) { failures << reason; });
        QObject::connect(&fresh, &UpdateChecker::upToDate, [&] { failures << "up to date"; });
        server.route("GET", "/sayvane-version.json", response);
        const int requests = server.requestCount();
        fresh.checkIfDue(true, true);
        ASSERT_TRUE(server.waitForRequests(requests + 1));
        test::waitUntil([] { return false; }, 200);  // part of the trickle is in
        clock.advance(std::chrono::milliseconds(UpdateChecker::requestTimeoutMs));
        // The whole manifest would have arrived by now.
        test::waitUntil([&] { return !failures.isEmpty(); }, 1200);
        test::waitUntil([] { return false; }, 200);
        EXPECT_EQ(failures, QStringList{"The update server did not answer within 15 seconds."});
        EXPECT_FALSE(fresh.available());
    }
}

TEST_F(UpdateCheckerTest, RunningBuildAndUserAgent)
{
    const QList<QPair<QString, qint64>> builds{{"42", 42}, {"+7", 7}, {"-3", -3}, {"1.2.3", 0},
                                               {"", 0},    {"4x", 0}, {" 42", 0}, {"99999999999999999999", 0}};
    for (const auto& [text, value] : builds)
        EXPECT_EQ(UpdateChecker(clock, {"1.4", text}).currentBuild(), value) << text.toStdString();
    UpdateChecker unversioned(clock, {"", "42"});
    EXPECT_EQ(unversioned.userAgent(), "Sayvane/?");
    unversioned.checkIfDue(true, true);
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "Sayvane/?");
}

TEST_F(UpdateCheckerTest, WithoutAnUpdateHostNothingIsSent)
{
    EXPECT_EQ(UpdateChecker::manifestURL(), QUrl(server.baseUrl() + "/sayvane-version.json"));
    test::ScopedEnv noHost("SAYVANE_UPDATE_HOST", "");
    EXPECT_TRUE(UpdateChecker::manifestURL().isEmpty());
    QString failure;
    QObject::connect(&checker, &UpdateChecker::checkFailed, [&](const QString& reason) { failure = reason; });
    checker.checkIfDue(true, true);
    settle();
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(found.isEmpty());
    EXPECT_EQ(failure, "This build has no address to check for updates.");
}

}  // namespace
