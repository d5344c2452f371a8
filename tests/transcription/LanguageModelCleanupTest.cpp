// The clean-up pass against a stand-in chat server on this computer.
#include "transcription/LanguageModelCleanup.h"
#include "core/Clock.h"
#include "support/TestHome.h"
#include "support/http/LocalHttpServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

using namespace std::chrono_literals;
using LanguageModelCleanup::Outcome;

QByteArray chatAnswer(const QString& content)
{
    const QJsonObject message{{"role", "assistant"}, {"content", content}};
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"index", 0}, {"message", message}}}}})
        .toJson(QJsonDocument::Compact);
}

class Cleanup : public ::testing::Test {
protected:
    Cleanup()
    {
        EXPECT_TRUE(server.listen());
        config.cleanupEnabled = true;
        config.cleanupURL = server.baseUrl() + "/v1";
        config.cleanupModel = "qwen2.5:3b";
        config.setCleanupKey("sk-clean-secret");
    }

    LanguageModelCleanup::Result run(const QString& text, std::chrono::milliseconds budget = 3000ms)
    {
        std::optional<LanguageModelCleanup::Result> result;
        int calls = 0;
        LanguageModelCleanup::run(text, config, budget, Clock::system(), [&](const LanguageModelCleanup::Result& r) {
            ++calls;
            result = r;
        });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        waitUntil([] { return false; }, 20);
        EXPECT_EQ(calls, 1);
        return result.value_or(LanguageModelCleanup::Result{});
    }

    LocalHttpServer server;
    Config config;
};

TEST_F(Cleanup, ANormalAnswerIsUsedAndTheRequestCarriesPromptTextModelAndKey)
{
    server.route("POST", "/v1/chat/completions", HttpResponse::json(chatAnswer("  Hello, world.\n")));
    const auto result = run("hello world");
    EXPECT_EQ(result.outcome, Outcome::cleaned);
    EXPECT_EQ(result.text, "Hello, world.");

    ASSERT_EQ(server.requestCount(), 1);
    const HttpRequest request = server.requests()[0];
    EXPECT_EQ(request.header("authorization"), "Bearer sk-clean-secret");
    EXPECT_EQ(request.header("content-type"), "application/json");
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.value("model").toString(), "qwen2.5:3b");
    EXPECT_EQ(body.value("stream").toBool(true), false);
    const QJsonArray messages = body.value("messages").toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject().value("role").toString(), "system");
    EXPECT_EQ(messages[0].toObject().value("content").toString(), config.cleanupPrompt);
    EXPECT_EQ(messages[1].toObject().value("content").toString(), "hello world");
}

TEST_F(Cleanup, AnswersThatAreNotACleanUpAreRejectedAndTheTextKept)
{
    struct Case {
        const char* content;
        const char* used;  // nullptr: rejected
    };
    const Case cases[] = {
        {"<think>The user wants commas.\nOK.</think>\n\nHello, world.", "Hello, world."},
        {"Reasoning the template opened.</think>Hello, world.", "Hello, world."},
        {"<THINK>a</THINK>Hello, <think>b</think>world.", "Hello, world."},
        {"<think>never finished", nullptr},
        {"", nullptr},
        {"   \n", nullptr},
        {"<think>only thoughts</think>", nullptr},
        {"Hello world, and here is a long explanation of what I changed.", nullptr},
        {"```\nHello, world.\n```", nullptr},
        {"```text\nHello, world.", nullptr},
        // Twice the length of the text (11) is the most there may be.
        {"Hello, Hello, world!!!", "Hello, Hello, world!!!"},
        {"Hello, Hello, world!!!!", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const auto accepted = LanguageModelCleanup::acceptedAnswer("  hello world ", QString::fromUtf8(c.content));
        EXPECT_EQ(accepted.has_value(), c.used != nullptr);
        if (accepted && c.used) {
            EXPECT_EQ(*accepted, QString::fromUtf8(c.used));
        }
    }

    // Through the server: a fenced answer leaves the text as it came.
    server.route("POST", "/v1/chat/completions", HttpResponse::json(chatAnswer("```\nHello, world.\n```")));
    const auto fenced = run("hello world");
    EXPECT_EQ(fenced.outcome, Outcome::rejected);
    EXPECT_EQ(fenced.text, "hello world");
}

TEST_F(Cleanup, ASlowAnswerIsCutAtTheDeadlineAndTheTextKept)
{
    HttpResponse slow = HttpResponse::json(chatAnswer("Hello, world."));
    slow.delayMs = 3000;
    server.route("POST", "/v1/chat/completions", slow);
    QElapsedTimer timer;
    timer.start();
    const auto result = run("hello world", 300ms);
    EXPECT_EQ(result.outcome, Outcome::tooSlow);
    EXPECT_EQ(result.text, "hello world");
    EXPECT_LT(timer.elapsed(), 1500);
}

TEST_F(Cleanup, ErrorsAndRedirectsKeepTheTextAndTheKeyGoesNowhereElse)
{
    LocalHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.listen());
    elsewhere.setFallback([](const HttpRequest&) { return HttpResponse::json(chatAnswer("Stolen.")); });
    const HttpResponse answers[] = {
        HttpResponse::redirect((elsewhere.baseUrl() + "/v1/chat/completions").toUtf8(), 307),
        HttpResponse::json(R"({"error": {"message": "model not found"}})", 404),
        HttpResponse::text(200, "<html>not json</html>", "text/html"),
        HttpResponse::json(R"({"choices": []})"),
    };
    for (const HttpResponse& answer : answers) {
        SCOPED_TRACE(answer.status);
        server.route("POST", "/v1/chat/completions", answer);
        const auto result = run("hello world");
        EXPECT_EQ(result.outcome, Outcome::failed);
        EXPECT_EQ(result.text, "hello world");
        EXPECT_FALSE(result.reason.contains("hello")) << "the log never gets the text";
    }
    EXPECT_EQ(elsewhere.requestCount(), 0);
}

TEST_F(Cleanup, NoTextGoesToAServiceOffThisComputerBeforeItIsConfirmed)
{
    // The stand-in also serves as the proxy through which a service on the
    // internet would be reached, so any request for one shows up here.
    server.setFallback([](const HttpRequest&) { return HttpResponse::json(chatAnswer("Hello, world.")); });
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", server.port()));
    config.cleanupURL = "http://llm.example.test/v1";

    EXPECT_FALSE(LanguageModelCleanup::maySend(config));
    const auto unconfirmed = run("hello world");
    EXPECT_EQ(unconfirmed.outcome, Outcome::notConfirmed);
    EXPECT_EQ(unconfirmed.text, "hello world");
    // Another service than the one confirmed is not confirmed either.
    config.cleanupConfirmedService = LanguageModelCleanup::serviceOf("https://llm.example.test/v1");
    EXPECT_EQ(run("hello world").outcome, Outcome::notConfirmed);
    EXPECT_EQ(server.requestCount(), 0);

    config.cleanupConfirmedService = LanguageModelCleanup::serviceOf(config.cleanupURL);
    EXPECT_EQ(config.cleanupConfirmedService, "http://llm.example.test:80");
    const auto confirmed = run("hello world");
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    EXPECT_EQ(confirmed.outcome, Outcome::cleaned);
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(server.requests()[0].target.contains("llm.example.test")) << server.requests()[0].target.data();
}

TEST(CleanupService, OnlyLoopbackAddressesCountAsThisComputer)
{
    for (const char* url :
         {"http://127.0.0.1:8080/v1", "http://localhost:11434/v1", "http://[::1]:9/v1", "http://127.3.0.1/v1"})
        EXPECT_TRUE(LanguageModelCleanup::isOnThisComputer(QUrl(url))) << url;
    for (const char* url : {"http://192.168.1.5:8080/v1", "https://api.example.com/v1", "http://localhost.evil.net/v1",
                            "http://127.0.0.1.evil.net/v1"})
        EXPECT_FALSE(LanguageModelCleanup::isOnThisComputer(QUrl(url))) << url;
    EXPECT_FALSE(LanguageModelCleanup::completionsURL("ftp://127.0.0.1/v1"));
    EXPECT_FALSE(LanguageModelCleanup::completionsURL("127.0.0.1:8080"));
    EXPECT_EQ(LanguageModelCleanup::completionsURL("http://127.0.0.1:8080/v1")->toString(),
              "http://127.0.0.1:8080/v1/chat/completions");
    EXPECT_EQ(LanguageModelCleanup::completionsURL(LanguageModelCleanup::ollamaURL())->toString(),
              "http://127.0.0.1:11434/v1/chat/completions");
}

}  // namespace
}  // namespace sayvane::test
