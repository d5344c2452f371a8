// A dictation sent in pieces while the key is held, through the shell: the
// scripted recorder grows as the test speaks into it, the scripted engine
// (and remote service) answer each request.
#include "AppShellFixture.h"

#include <cmath>
#include <numbers>

namespace sayvane::test {
namespace {

using namespace std::chrono_literals;

class DictationPiecesTest : public AppShellTest {
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        writeConfig(Config::defaults());
    }

    // Holds the key and says tones (amplitude > 0) and silences, 200 ms at a
    // time, moving the clock.
    void say(double seconds, double amplitude = 0.25)
    {
        const auto steps = static_cast<int>(std::lround(seconds / 0.2));
        for (int s = 0; s < steps; ++s) {
            for (int i = 0; i < 3200; ++i) {
                const double t = double(recorder->samples.size()) / 16000.0;
                recorder->samples.push_back(float(amplitude * std::sin(2 * std::numbers::pi * 200.0 * t)));
            }
            clock.advance(200ms);
            QCoreApplication::processEvents();
        }
    }
    void startSpeaking()
    {
        pressKey();
        recorder->live = true;
        recorder->samples.clear();
    }
    // Eleven seconds with a pause after the first five and a half.
    void sayTwoSentences()
    {
        say(5.6);
        say(0.8, 0.0);
        say(5.0);
    }
};

TEST_F(DictationPiecesTest, ThePiecesOfALocalDictationArePastedOnceAsOneText)
{
    launch();
    setConfig([](Config& c) { c.showWordsAsTheyCome = true; });
    startSpeaking();
    say(5.6);
    say(0.8, 0.0);
    // The first piece went while the key is still held.
    ASSERT_EQ(engine->requests.size(), 1u);
    EXPECT_EQ(engine->requests[0].first.size(), 91840u);
    engine->requests[0].second({std::nullopt, QStringLiteral("First part,")});
    EXPECT_TRUE(inserted().isEmpty());
    auto* words = test::pill::part<QLabel>("pillWords");
    ASSERT_NE(words, nullptr);
    EXPECT_TRUE(words->isVisibleTo(test::pill::panel()));
    EXPECT_EQ(words->text(), QStringLiteral("First part,"));
    say(2.0);
    releaseKey();

    ASSERT_EQ(engine->requests.size(), 2u);
    EXPECT_EQ(engine->requests[1].first.size(), recorder->samples.size() - 91840u);
    EXPECT_FALSE(words->isVisibleTo(test::pill::panel()));
    engine->requests[1].second({std::nullopt, QStringLiteral("and the rest.")});
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("First part, and the rest.")});
    EXPECT_EQ(historyTexts(), inserted());
}

TEST_F(DictationPiecesTest, ARemoteServiceGetsOneRequestUnlessTranscribingWhileSpeakingIsOn)
{
    launch();
    setConfig([](Config& c) {
        c.provider = TranscriptionProvider::openai;
        c.apiKeys[QStringLiteral("openai")] = QStringLiteral("sk-test");
    });
    startSpeaking();
    sayTwoSentences();
    EXPECT_TRUE(engine == nullptr || engine->requests.empty());
    releaseKey();
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->requests.size(), 1u);
    EXPECT_EQ(engine->requests[0].first.size(), recorder->samples.size());
    engine->requests[0].second({std::nullopt, QStringLiteral("All in one.")});
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("All in one.")});

    // Turned on for remote services: the same dictation in two requests.
    setConfig([](Config& c) { c.transcribeWhileSpeakingRemote = true; });
    startSpeaking();
    sayTwoSentences();
    ASSERT_EQ(engine->requests.size(), 2u);
    releaseKey();
    ASSERT_EQ(engine->requests.size(), 3u);
}

TEST_F(DictationPiecesTest, EscapeDiscardsThePiecesAndAFailedPieceSendsTheWholeRecording)
{
    launch();
    startSpeaking();
    sayTwoSentences();
    ASSERT_EQ(engine->requests.size(), 1u);
    feed(1, true);  // Escape
    feed(1, false);
    EXPECT_FALSE(dictation().isDictating());
    releaseKey();
    // A late answer of a discarded piece goes nowhere.
    engine->requests[0].second({std::nullopt, QStringLiteral("Discarded.")});
    EXPECT_TRUE(inserted().isEmpty());

    startSpeaking();
    ASSERT_TRUE(dictation().isDictating());
    sayTwoSentences();
    ASSERT_EQ(engine->requests.size(), 2u);
    engine->requests[1].second({Error::sayvane(11, QStringLiteral("whisper-server failed (HTTP 500).")), {}});
    say(5.6);
    say(0.8, 0.0);
    releaseKey();
    // No more pieces after the failure; the whole recording once.
    ASSERT_EQ(engine->requests.size(), 3u);
    EXPECT_EQ(engine->requests[2].first.size(), recorder->samples.size());
    engine->requests[2].second({std::nullopt, QStringLiteral("The whole of it.")});
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("The whole of it.")});
    EXPECT_TRUE(alerts.empty());
}

}  // namespace
}  // namespace sayvane::test
