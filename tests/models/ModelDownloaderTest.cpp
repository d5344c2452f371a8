#include "models/ModelDownloader.h"

#include "GgmlModelBytes.h"

#include "DripServer.h"
#include "core/Paths.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"
#include "support/http/LocalHttpServer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>

#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using namespace sayvane;
using sayvane::test::HttpResponse;

namespace {

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(generator.generate() & 0xff);
    return bytes;
}

// A body that starts like a ggml model file.
QByteArray modelBytes(qsizetype size) { return "lmgg" + randomBytes(size - 4); }

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry in the models folder, hidden ones included.
QStringList modelsFolderEntries()
{
    return QDir(Config::modelsDir())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class ModelDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        repository =
            std::make_unique<test::ScopedEnv>("SAYVANE_MODEL_REPOSITORY_URL", (server.baseUrl() + "/repo/").toUtf8());
        QObject::connect(&downloader, &ModelDownloader::modelInstalled, [this](const WhisperModel& model) {
            installed.append(model);
            sizeAtCallback = QFile(model.path()).size();
            entriesAtCallback = modelsFolderEntries();
        });
        QObject::connect(&downloader, &ModelDownloader::progressChanged, [this] {
            if (downloader.progress().contains(model.fileName))
                seen.append(downloader.progress().value(model.fileName));
        });
    }

    static QByteArray pathOf(const WhisperModel& m) { return "/repo/resolve/main/" + m.fileName.toUtf8(); }

    void serve(const HttpResponse& response) { server.route("GET", pathOf(model), response); }

    bool waitUntilIdle(int timeoutMs = 10000)
    {
        return test::waitUntil([this] { return downloader.progress().isEmpty(); }, timeoutMs);
    }

    // The error text Qt's own client gives for the same response.
    QString plainClientError(const QUrl& url)
    {
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        return reply->errorString();
    }

    test::LocalHttpServer server;
    std::unique_ptr<test::ScopedEnv> repository;
    ModelDownloader downloader;
    const WhisperModel& model = WhisperModel::catalog()[4];
    QList<WhisperModel> installed;
    qint64 sizeAtCallback = -1;
    QStringList entriesAtCallback;
    QList<double> seen;  // progress values of `model`, in order
};

TEST_F(ModelDownloaderTest, DownloadWithALengthReportsRisingProgressAndInstallsOnce)
{
    test::DripServer drip;  // 10 pieces over about 600 ms
    ASSERT_TRUE(drip.listen());
    test::ScopedEnv dripRepository("SAYVANE_MODEL_REPOSITORY_URL", (drip.baseUrl() + "/repo/").toUtf8());

    downloader.download(model);
    EXPECT_EQ(downloader.progress().value(model.fileName, -1), 0.0);
    EXPECT_EQ(downloader.tasks().size(), 1);
    ASSERT_TRUE(waitUntilIdle());

    EXPECT_EQ(readFile(model.path()), drip.body());
    ASSERT_EQ(installed.size(), 1);
    EXPECT_EQ(installed[0], model);
    EXPECT_EQ(sizeAtCallback, drip.body().size());
    EXPECT_EQ(entriesAtCallback, QStringList{model.fileName});  // in place, no temporary file left
    EXPECT_EQ(modelsFolderEntries(), QStringList{model.fileName});
    EXPECT_TRUE(downloader.tasks().isEmpty());
    EXPECT_TRUE(downloader.errors().isEmpty());

    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen.front(), 0.0);
    EXPECT_EQ(seen.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](double f) { return f > 0.0 && f < 1.0; }));
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(installed.size(), 1);
}

TEST_F(ModelDownloaderTest, ALargeBodyArrivesIntact)
{
    const QByteArray body = modelBytes(8 << 20);
    serve(HttpResponse::text(200, body, "application/octet-stream"));
    downloader.download(model);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(readFile(model.path()), body);
    EXPECT_EQ(modelsFolderEntries(), QStringList{model.fileName});
}

TEST_F(ModelDownloaderTest, FollowsARedirectToTheFile)
{
    const QByteArray body = modelBytes(100000);
    serve(HttpResponse::redirect("/cdn/blob/1234"));
    server.route("GET", "/cdn/blob/1234", HttpResponse::text(200, body, "application/octet-stream"));

    downloader.download(model);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(downloader.errors().isEmpty()) << downloader.errors().value(model.fileName).toStdString();
    EXPECT_EQ(readFile(model.path()), body);
    EXPECT_EQ(installed.size(), 1);
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(ModelDownloaderTest, AFinalStatusOtherThan200FailsWithTheStatusAndLeavesNoFile)
{
    struct Case {
        QList<QPair<QByteArray, HttpResponse>> routes;
        QString message;
    };
    const QList<Case> cases{
        {{{pathOf(model), HttpResponse::text(404, "<html><body>Entry not found</body></html>", "text/html")}},
         "Download failed (HTTP 404)"},
        {{{pathOf(model), HttpResponse::text(503, "busy")}}, "Download failed (HTTP 503)"},
        {{{pathOf(model), HttpResponse::text(204, "")}}, "Download failed (HTTP 204)"},
        {{{pathOf(model), HttpResponse::redirect("/gone")}, {"/gone", HttpResponse::text(410, "gone")}},
         "Download failed (HTTP 410)"},
    };
    for (const Case& c : cases) {
        for (const auto& [path, response] : c.routes)
            server.route("GET", path, response);
        downloader.download(model);
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(downloader.errors().value(model.fileName), c.message);
        EXPECT_TRUE(modelsFolderEntries().isEmpty()) << modelsFolderEntries().join(' ').toStdString();
        EXPECT_FALSE(model.isInstalled());
        EXPECT_TRUE(downloader.tasks().isEmpty());
    }
    EXPECT_TRUE(installed.isEmpty());
}

TEST_F(ModelDownloaderTest, OnlyACompleteModelIsInstalledAndAnOlderFileSurvivesEveryFailure)
{
    HttpResponse page = HttpResponse::text(200, "<!DOCTYPE html>\n<html><body>Log in</body></html>", "text/html");
    HttpResponse empty = HttpResponse::text(200, "", "application/octet-stream");
    // Without a length, the model's own structure tells a whole one from one cut short.
    HttpResponse unsized = HttpResponse::text(200, modelBytes(2 << 20), "application/octet-stream");
    unsized.noContentLength = true;
    HttpResponse unsizedCut = HttpResponse::text(200, test::ggmlModelBytes(), "application/octet-stream");
    unsizedCut.noContentLength = true;
    unsizedCut.sendOnlyBytes = unsizedCut.body.size() - 7;
    HttpResponse cut = HttpResponse::text(200, modelBytes(4'000'000), "application/octet-stream");
    cut.sendOnlyBytes = 1'000'000;
    HttpResponse unsigned_ =
        HttpResponse::text(200, randomBytes(300000).replace("lmgg", "xxxx"), "application/octet-stream");
    unsigned_.body[0] = 'G';
    HttpResponse slow = HttpResponse::json(R"({"text": "late"})");
    slow.delayMs = 1500;
    HttpResponse dropped;
    dropped.dropConnection = true;
    server.route("GET", "/dropped", dropped);

    struct Case {
        const char* name;
        HttpResponse response;
        QString message;
    };
    const QList<Case> cases{
        {"a web page", page, "The server sent a web page instead of the model"},
        {"an empty body", empty, "The server sent an empty file instead of the model."},
        {"no length, not laid out as a model", unsized, "The model's header is damaged."},
        {"no length, cut short", unsizedCut, "The model file ends inside its data: the download was cut short."},
        {"cut short", cut, "The download was cut short: 1 MB of 4 MB arrived."},
        {"no model signature", unsigned_, "The server sent something that is not a whisper model"},
        {"stalled", slow, "The download stalled: no progress for 1 seconds."},
        {"dropped", dropped, plainClientError(QUrl(server.baseUrl() + "/dropped"))},
    };
    downloader.setStallLimit(300ms);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.response);
        downloader.download(model);
        // An older file of the same name appears meanwhile (copied in by hand).
        ASSERT_TRUE(test::writeFile(model.path(), "lmgg older model"));
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(downloader.errors().value(model.fileName), c.message);
        EXPECT_EQ(readFile(model.path()), "lmgg older model");
        EXPECT_EQ(modelsFolderEntries(), QStringList{model.fileName});  // no temporary file left
        QFile::remove(model.path());
    }
    EXPECT_TRUE(installed.isEmpty());

    // A complete model replaces the older file in one rename, with or without a length.
    const QByteArray body = modelBytes(300000);
    HttpResponse whole = HttpResponse::text(200, test::ggmlModelBytes(), "application/octet-stream");
    whole.noContentLength = true;
    for (const HttpResponse& response : {HttpResponse::text(200, body, "application/octet-stream"), whole}) {
        serve(response);
        downloader.download(model);
        ASSERT_TRUE(test::writeFile(model.path(), "lmgg older model"));
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(readFile(model.path()), response.body);
        EXPECT_EQ(modelsFolderEntries(), QStringList{model.fileName});
        QFile::remove(model.path());
    }
    EXPECT_EQ(installed.size(), 2);
}

// A models folder on a small file system of its own (root only).
class FullDisk : public ModelDownloaderTest {
protected:
    void SetUp() override
    {
        ModelDownloaderTest::SetUp();
        QDir().mkpath(Config::modelsDir());
        QProcess mount;
        mount.start("mount", {"-t", "tmpfs", "-o", "size=2m", "tmpfs", Config::modelsDir()});
        if (!mount.waitForFinished(5000) || mount.exitCode() != 0)
            GTEST_SKIP() << "cannot mount a 2 MB tmpfs for the models folder (needs root): "
                         << mount.readAllStandardError().trimmed().toStdString();
        mounted = true;
    }
    void TearDown() override
    {
        if (mounted)
            QProcess::execute("umount", {"-l", Config::modelsDir()});
    }
    bool mounted = false;
    // A model the catalog says is small, so only the real size counts.
    const WhisperModel small{"ggml-test.bin", "Test", "", 1};
};

TEST_F(FullDisk, ItSaysSoAndHowMuchIsNeededAndKeepsWhatWasThere)
{
    ASSERT_EQ(ModelDownloader::freeBytes(Config::modelsDir()), 2 << 20);
    ASSERT_TRUE(test::writeFile(WhisperModel::pathFor("ggml-old.bin"), "lmgg old"));

    // Before anything is fetched: the catalog size does not fit.
    downloader.download(model);
    EXPECT_EQ(downloader.errors().value(model.fileName),
              "Not enough disk space for the model: 148 MB needed, 2 MB free.");
    EXPECT_TRUE(downloader.progress().isEmpty());

    struct Case {
        const char* name;
        HttpResponse response;
        QString message;
    };
    HttpResponse sized = HttpResponse::text(200, modelBytes(3'000'000), "application/octet-stream");
    HttpResponse unsized = sized;
    unsized.noContentLength = true;
    const QList<Case> cases{
        {"the length says it does not fit", sized, "Not enough disk space for the model: 3 MB needed, 2 MB free."},
        {"the disk fills up", unsized, "The disk is full: the model needs 1 MB of free space."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", "/repo/resolve/main/ggml-test.bin", c.response);
        downloader.download(small);
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(downloader.errors().value(small.fileName), c.message);
        EXPECT_EQ(modelsFolderEntries(), QStringList{"ggml-old.bin"});
    }
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(readFile(WhisperModel::pathFor("ggml-old.bin")), "lmgg old");
    EXPECT_TRUE(installed.isEmpty());
}

TEST_F(ModelDownloaderTest, OfflineItSaysTheWaysThatNeedNoNetwork)
{
    // A host no resolver knows (.invalid never resolves): offline words.
    {
        test::ScopedEnv nowhere("SAYVANE_MODEL_REPOSITORY_URL", "http://models.sayvane-test.invalid/repo/");
        downloader.download(model);
        ASSERT_TRUE(waitUntilIdle(30000));
    }
    const QString offline = downloader.errors().value(model.fileName);
    EXPECT_EQ(offline,
              QStringLiteral("No internet connection \u2014 copy a ggml model into %1, or choose a "
                             "remote service")
                  .arg(Paths::withTilde(Config::modelsDir())));
    EXPECT_EQ(offline, ModelDownloader::offlineText());
    EXPECT_TRUE(modelsFolderEntries().isEmpty());

    // A server that is there but refuses is not "offline": its own words.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refusedAt = QStringLiteral("http://127.0.0.1:%1/repo/").arg(closed.serverPort());
    closed.close();
    {
        test::ScopedEnv refusing("SAYVANE_MODEL_REPOSITORY_URL", refusedAt.toUtf8());
        downloader.download(model);
        ASSERT_TRUE(waitUntilIdle());
    }
    EXPECT_EQ(downloader.errors().value(model.fileName),
              plainClientError(QUrl(refusedAt + QStringLiteral("resolve/main/") + model.fileName)));
}

TEST_F(ModelDownloaderTest, AModelsFolderThatCannotBeMadeIsReported)
{
    QDir().mkpath(QFileInfo(Config::modelsDir()).absolutePath());
    QFile blocker(Config::modelsDir());  // a plain file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    server.route("GET", pathOf(WhisperModel::catalog()[3]), HttpResponse::text(200, "lmgg model"));

    downloader.download(WhisperModel::catalog()[3]);
    ASSERT_TRUE(waitUntilIdle());
    const QString message = downloader.errors().value(WhisperModel::catalog()[3].fileName);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(message.startsWith("Download failed"));
    EXPECT_TRUE(installed.isEmpty());
}

TEST_F(ModelDownloaderTest, TwoModelsDownloadSideBySideAndOneModelOnlyOnce)
{
    const WhisperModel& other = WhisperModel::catalog()[3];
    HttpResponse first = HttpResponse::text(200, "lmgg first model");
    first.delayMs = 300;
    HttpResponse second = HttpResponse::text(200, "lmgg second model");
    second.delayMs = 300;
    serve(first);
    server.route("GET", pathOf(other), second);

    downloader.download(model);
    downloader.download(other);
    downloader.download(model);
    EXPECT_EQ(downloader.progress().keys(), QStringList({model.fileName, other.fileName}));
    EXPECT_EQ(downloader.tasks().size(), 2);
    ASSERT_TRUE(server.waitForRequests(2));
    downloader.download(model);
    ASSERT_TRUE(waitUntilIdle());

    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(readFile(model.path()), "lmgg first model");
    EXPECT_EQ(readFile(other.path()), "lmgg second model");
    EXPECT_EQ(installed.size(), 2);
}

TEST_F(ModelDownloaderTest, AnInstalledModelIsNotFetchedAndARetryClearsTheOldError)
{
    serve(HttpResponse::text(500, "oops"));
    downloader.download(model);
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(downloader.errors().value(model.fileName), "Download failed (HTTP 500)");

    // A retry clears the message at once and starts from scratch.
    serve(HttpResponse::text(200, "lmgg model bytes"));
    downloader.download(model);
    EXPECT_FALSE(downloader.errors().contains(model.fileName));
    EXPECT_EQ(downloader.progress().value(model.fileName, -1), 0.0);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(readFile(model.path()), "lmgg model bytes");
    EXPECT_EQ(server.requestCount(), 2);

    // Installed: nothing is requested, nothing is called, an old error stays.
    const WhisperModel& other = WhisperModel::catalog()[0];
    server.route("GET", pathOf(other), HttpResponse::text(404, "no"));
    downloader.download(other);
    ASSERT_TRUE(waitUntilIdle());
    QFile placed(other.path());
    ASSERT_TRUE(placed.open(QIODevice::WriteOnly));
    placed.close();
    const int requests = server.requestCount();
    const int calls = installed.size();
    downloader.download(other);
    downloader.download(model);
    EXPECT_TRUE(downloader.progress().isEmpty());
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(server.requestCount(), requests);
    EXPECT_EQ(installed.size(), calls);
    EXPECT_EQ(downloader.errors().value(other.fileName), "Download failed (HTTP 404)");
}

TEST_F(ModelDownloaderTest, GoingAwayMidDownloadLeavesNoTemporaryFile)
{
    test::DripServer drip;
    drip.stallAfter = 2;
    ASSERT_TRUE(drip.listen());
    test::ScopedEnv dripRepository("SAYVANE_MODEL_REPOSITORY_URL", (drip.baseUrl() + "/repo/").toUtf8());
    {
        ModelDownloader shortLived;
        bool called = false;
        QObject::connect(&shortLived, &ModelDownloader::modelInstalled, [&](const WhisperModel&) { called = true; });
        QObject::connect(&shortLived, &ModelDownloader::errorsChanged, [&] { called = true; });
        shortLived.download(model);
        // Two of ten pieces arrive, then the server falls silent.
        ASSERT_TRUE(test::waitUntil([&] { return shortLived.progress().value(model.fileName) >= 0.2; }));
        test::waitUntil([] { return false; }, 200);
        EXPECT_EQ(shortLived.progress().size(), 1);
        EXPECT_FALSE(called);
    }
    EXPECT_TRUE(modelsFolderEntries().isEmpty()) << modelsFolderEntries().join(' ').toStdString();
}

}  // namespace
