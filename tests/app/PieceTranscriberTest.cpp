// A dictation sent in pieces while it is recorded, to the whisper-server
// stand-in through the real engine: the recorder is scripted (the test
// "speaks" tones and silences into it, 200 ms at a time, moving the clock).
#include "../transcription/EngineFixture.h"

#include "app/PieceTranscriber.h"
#include "audio/RecorderControl.h"
#include "transcription/WhisperEngineControl.h"

#include <QJsonArray>

#include <cmath>
#include <numbers>

namespace sayvane::test {
namespace {

// The microphone as far as the pieces see it: what has been said so far.
class SpokenRecorder final : public RecorderControl {
public:
    std::vector<float> said;

    std::optional<Error> start() override { return std::nullopt; }
    std::vector<float> stop() override { return said; }
    float currentLevel() const override { return 0.5f; }
    float sessionPeak() const override { return 0.3f; }
    std::optional<QString> defaultInputDeviceName() override { return QStringLiteral("Test"); }
    void startDeviceChangeMonitoring(std::function<void()>) override {}
    std::vector<float> samplesSince(std::size_t from) const override
    {
        if (from >= said.size())
            return {};
        return std::vector<float>(said.begin() + std::ptrdiff_t(from), said.end());
    }
};

// A stand-in answer of one segment.
QJsonObject saying(const QString& text, int delayMs = 0)
{
    return QJsonObject{{"segments", QJsonArray{QJsonObject{{"text", text}, {"no_speech_prob", 0.01}}}},
                       {"delayMs", delayMs}};
}

class PieceTranscriberTest : public EngineFixture {
protected:
    PieceTranscriberTest()
        : control(*engine),
          pieces(clock, recorder,
                 [this](const AudioClip& clip, const Config&, const TranscriptionRequest& request,
                        EngineControl::Completion done) { control.transcribe(clip, request, std::move(done)); })
    {
        configure([](Config& c) {
            c.customVocabulary = QStringLiteral("Sayvane");
            c.transcribeWhileSpeaking = true;
        });
    }

    // `seconds` of a tone (or of silence, at amplitude 0), said in 200 ms
    // steps of the clock.
    void say(double seconds, double amplitude = 0.25)
    {
        const auto steps = static_cast<int>(std::lround(seconds / 0.2));
        for (int s = 0; s < steps; ++s) {
            for (int i = 0; i < 3200; ++i) {
                const double t = double(recorder.said.size()) / 16000.0;
                recorder.said.push_back(float(amplitude * std::sin(2 * std::numbers::pi * 200.0 * t)));
            }
            clock.advance(std::chrono::milliseconds(200));
            QCoreApplication::processEvents();
        }
    }
    void pause(double seconds) { say(seconds, 0.0); }

    // The transcriptions the stand-in received, without warm-ups.
    QList<QJsonObject> sentPieces() const { return posts(); }
    static QString promptOf(const QJsonObject& request)
    {
        for (const QString& part : partSummary(request))
            if (part.startsWith(QStringLiteral("prompt=")))
                return part.mid(7);
        return {};
    }
    static qint64 wavSizeOf(const QJsonObject& request)
    {
        for (const QJsonValue& v : request.value("parts").toArray())
            if (v.toObject().value("name").toString() == QStringLiteral("file"))
                return v.toObject().value("size").toInteger();
        return -1;
    }
    static qint64 wavSize(double seconds) { return 44 + std::llround(seconds * 16000) * 2; }

    // Releases the dictation: its answer, once every request has answered.
    std::optional<EngineControl::Result> release()
    {
        std::optional<EngineControl::Result> answer;
        int calls = 0;
        if (const PieceTranscriber::Handoff handoff = pieces.release()) {
            PieceTranscriber::finish(handoff, AudioClip(recorder.said), [&](const EngineControl::Result& r) {
                ++calls;
                answer = r;
            });
        } else {
            control.transcribe(AudioClip(recorder.said), TranscriptionRequest::of(store.config()),
                               [&](const EngineControl::Result& r) {
                                   ++calls;
                                   answer = r;
                               });
        }
        EXPECT_TRUE(waitUntil([&] { return calls > 0; }, 8000));
        waitUntil([] { return false; }, 50);
        EXPECT_EQ(calls, 1);
        return answer;
    }

    SpokenRecorder recorder;
    WhisperEngineControl control;
    PieceTranscriber pieces;
};

TEST_F(PieceTranscriberTest, PiecesGoInOrderWithTheTextBeforeAsTheirPromptAndAnswerAsOneText)
{
    standIn.control(
        QJsonObject{{"oneAtATime", true},
                    {"inferenceQueue", QJsonArray{saying(" One two."), saying(" Three four."), saying(" Five.")}}});
    ASSERT_TRUE(startAndWaitReady());
    QStringList shown;
    pieces.onTextSoFar = [&](const QString& text) { shown << text; };
    pieces.begin(store.config());

    say(5.6);
    pause(0.8);
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }));
    say(5.6);
    pause(0.8);
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 2; }));
    say(2);

    const std::optional<EngineControl::Result> answer = release();
    ASSERT_TRUE(answer && !answer->error);
    EXPECT_EQ(answer->text, "One two. Three four. Five.");
    EXPECT_EQ(shown, (QStringList{"One two.", "One two. Three four."}));

    // Cut in the pauses, 140 ms into each; the rest is what follows the last.
    const QList<QJsonObject> sent = sentPieces();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(promptOf(sent[0]), "Sayvane");
    EXPECT_EQ(promptOf(sent[1]), "Sayvane One two.");
    EXPECT_EQ(promptOf(sent[2]), "Sayvane One two. Three four.");
    EXPECT_EQ(wavSizeOf(sent[0]), wavSize(5.74));
    EXPECT_EQ(wavSizeOf(sent[1]), wavSize(12.14 - 5.74));
    EXPECT_EQ(wavSizeOf(sent[2]), wavSize(14.8 - 12.14));
}

TEST_F(PieceTranscriberTest, AShortDictationIsOneRequestAsWithoutPieces)
{
    ASSERT_TRUE(startAndWaitReady());
    pieces.begin(store.config());
    say(2);
    pause(0.5);
    say(2);
    EXPECT_FALSE(pieces.release());
    EXPECT_TRUE(sentPieces().isEmpty());

    // Pieces turned off: a long dictation with pauses is not cut either.
    configure([](Config& c) { c.transcribeWhileSpeaking = false; });
    pieces.begin(store.config());
    EXPECT_FALSE(pieces.isWatching());
    say(6);
    pause(0.6);
    say(6);
    EXPECT_FALSE(pieces.release());
    EXPECT_TRUE(sentPieces().isEmpty());
}

TEST_F(PieceTranscriberTest, AnEngineSlowerThanSpeechStopsTheCutting)
{
    // The first piece takes longer than the speech that follows it.
    standIn.control(
        QJsonObject{{"oneAtATime", true}, {"inferenceQueue", QJsonArray{saying(" Slow.", 3000), saying(" Rest.")}}});
    ASSERT_TRUE(startAndWaitReady());
    pieces.begin(store.config());
    say(5.6);
    pause(0.8);
    ASSERT_TRUE(waitUntil([&] { return sentPieces().size() == 1; }));
    for (int i = 0; i < 3; ++i) {
        say(5.6);
        pause(0.8);
    }
    EXPECT_EQ(sentPieces().size(), 1);
    // Still in flight at the release, with nothing yet to tell when it
    // answers: it is ended, and the whole recording is one request.
    ASSERT_EQ(engine->requestsInFlight(), 1);
    const std::optional<EngineControl::Result> answer = release();
    ASSERT_TRUE(answer && !answer->error);
    EXPECT_EQ(answer->text, "Rest.");
    const QList<QJsonObject> sent = sentPieces();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(wavSizeOf(sent[1]), wavSize(4 * 6.4));
    EXPECT_EQ(promptOf(sent[1]), QStringLiteral("Sayvane"));
    EXPECT_TRUE(logMessages().contains(
        QStringLiteral("dictation: no more pieces (a piece is still in flight); the rest goes at the end")));
    EXPECT_TRUE(logMessages().contains(QStringLiteral("dictation: the piece in flight goes again with the rest")));
}

TEST_F(PieceTranscriberTest, APieceSlowerThanItsSoundStopsTheCuttingToo)
{
    // Answered before the next piece is due, but after longer than it lasts
    // (on the clock the engine and the pieces share).
    standIn.control(QJsonObject{{"inferenceQueue", QJsonArray{saying(" Slow.", 1000), saying(" Rest.")}}});
    ASSERT_TRUE(startAndWaitReady());
    pieces.begin(store.config());
    say(5.6);
    pause(0.8);
    ASSERT_TRUE(waitUntil([&] { return sentPieces().size() == 1; }));
    clock.advance(std::chrono::seconds(6));  // the engine took six seconds
    ASSERT_TRUE(waitUntil([&] { return engine->requestsInFlight() == 0; }));
    say(5.6);
    pause(0.8);
    say(1);
    const std::optional<EngineControl::Result> answer = release();
    ASSERT_TRUE(answer && !answer->error);
    EXPECT_EQ(sentPieces().size(), 2);
    EXPECT_TRUE(logMessages().contains(
        QStringLiteral("dictation: no more pieces (the engine is slower than speech); the rest goes at the end")));
}

TEST_F(PieceTranscriberTest, CancellingEndsTheRequestsInFlight)
{
    standIn.control(QJsonObject{{"inferenceQueue", QJsonArray{saying(" Never.", 20000)}}});
    ASSERT_TRUE(startAndWaitReady());
    pieces.begin(store.config());
    say(5.6);
    pause(0.8);
    ASSERT_TRUE(waitUntil([&] { return sentPieces().size() == 1; }));
    EXPECT_EQ(engine->requestsInFlight(), 1);
    pieces.cancel();
    EXPECT_TRUE(waitUntil([&] { return engine->requestsInFlight() == 0; }, 1000));
    EXPECT_FALSE(pieces.isWatching());
    EXPECT_FALSE(pieces.release());

    // A released dictation whose pieces are dropped unfinished (too short,
    // discarded during its tail) ends them as well.
    standIn.control(QJsonObject{{"inference", saying(" Never.", 20000)}});
    pieces.begin(store.config());
    recorder.said.clear();
    say(5.6);
    pause(0.8);
    ASSERT_TRUE(waitUntil([&] { return sentPieces().size() == 2; }));
    EXPECT_EQ(engine->requestsInFlight(), 1);
    {
        const PieceTranscriber::Handoff dropped = pieces.release();
        EXPECT_TRUE(dropped);
    }
    EXPECT_TRUE(waitUntil([&] { return engine->requestsInFlight() == 0; }, 1000));
}

TEST_F(PieceTranscriberTest, AFailedPieceLeadsToOneRequestForTheWholeRecording)
{
    QJsonObject failing = saying(" Lost.");
    failing.insert("status", 500);
    failing.insert("body", "{\"error\":\"out of memory\"}");
    standIn.control(QJsonObject{{"inferenceQueue", QJsonArray{saying(" First."), failing, saying(" All of it.")}}});
    ASSERT_TRUE(startAndWaitReady());
    pieces.begin(store.config());
    say(5.6);
    pause(0.8);
    ASSERT_TRUE(waitUntil([&] { return engine->requestsInFlight() == 0 && sentPieces().size() == 1; }));
    say(5.6);
    pause(0.8);
    ASSERT_TRUE(waitUntil([&] { return engine->requestsInFlight() == 0 && sentPieces().size() == 2; }));
    say(5.6);
    pause(0.8);
    say(1);
    const std::optional<EngineControl::Result> answer = release();
    ASSERT_TRUE(answer && !answer->error);
    EXPECT_EQ(answer->text, "All of it.");
    const QList<QJsonObject> sent = sentPieces();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(wavSizeOf(sent[2]), qint64(44 + recorder.said.size() * 2));
    EXPECT_EQ(promptOf(sent[2]), "Sayvane");
}

TEST(PieceTranscriberPrompt, TheCustomWordsThenTheEndOfTheTextInWholeWords)
{
    EXPECT_EQ(PieceTranscriber::promptFor("", ""), "");
    EXPECT_EQ(PieceTranscriber::promptFor("Qt, KDE", ""), "Qt, KDE");
    EXPECT_EQ(PieceTranscriber::promptFor("", " So far. "), "So far.");
    EXPECT_EQ(PieceTranscriber::promptFor("Qt", "So far."), "Qt So far.");
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    const QString prompt = PieceTranscriber::promptFor("", longText);
    EXPECT_LE(prompt.size(), PieceTranscriber::kPromptChars);
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("word"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("word59")));
}

}  // namespace
}  // namespace sayvane::test
