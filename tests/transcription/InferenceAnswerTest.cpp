// Reading whisper-server's answers: errors whatever the status, segments
// joined, silence left out.
#include "transcription/InferenceAnswer.h"
#include "transcription/SilenceEvidence.h"

#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

QJsonObject parse(const char* json) { return QJsonDocument::fromJson(json).object(); }

QJsonObject segment(const char* text, double noSpeech, double logProb)
{
    return QJsonObject{{"text", text}, {"no_speech_prob", noSpeech}, {"avg_logprob", logProb}};
}

QString transcriptOf(const QList<QJsonObject>& segments)
{
    QJsonArray list;
    for (const QJsonObject& s : segments)
        list.append(s);
    return InferenceAnswer::transcript(QJsonObject{{"text", "ignored"}, {"segments", list}}).value_or("<none>");
}

TEST(InferenceAnswer, AnErrorMemberIsAnErrorWithOrWithoutAText)
{
    EXPECT_EQ(InferenceAnswer::error(parse(R"({"error": "failed to read audio"})")), QString("failed to read audio"));
    EXPECT_EQ(InferenceAnswer::error(parse(R"({"error": {"message": "bad"}, "text": " hi"})")), QString("bad"));
    EXPECT_EQ(InferenceAnswer::error(parse(R"({"error": null})")), QString(""));
    EXPECT_EQ(InferenceAnswer::error(parse(R"({"text": " error"})")), std::nullopt);
}

TEST(InferenceAnswer, SegmentsAreJoinedAndSilenceByWhispersRuleIsDropped)
{
    // Speech in both segments: all of it is kept, one space between.
    EXPECT_EQ(transcriptOf({segment(" First part.", 0.01, -0.3), segment(" After the pause.", 0.05, -0.4)}),
              "First part. After the pause.");
    // A likely-silent window decoded with low confidence is dropped ...
    EXPECT_EQ(transcriptOf({segment(" Hello.", 0.02, -0.2), segment(" Thank you.", 0.92, -1.3)}), "Hello.");
    // ... but confident text stays however high its no-speech probability,
    // and so does low-confidence text in a window with speech.
    EXPECT_EQ(transcriptOf({segment(" Yes.", 0.9, -0.5), segment(" mumbled", 0.3, -1.8)}), "Yes. mumbled");
    // The thresholds themselves: above 0.6, and not above -1.0.
    EXPECT_EQ(transcriptOf({segment(" a", 0.6, -2.0), segment(" b", 0.61, -1.0), segment(" c", 0.61, -0.99)}), "a c");
    // The engine's markers are no speech.
    EXPECT_EQ(transcriptOf({segment(" [BLANK_AUDIO]", 0.1, -0.1), segment(" Go.", 0.1, -0.1),
                            segment(" [MUSIC] [NOISE]", 0.1, -0.1)}),
              "Go.");
    EXPECT_EQ(transcriptOf({segment(" [BLANK_AUDIO]", 0.7, -1.5)}), "");
    EXPECT_EQ(transcriptOf({}), "");
    // A segment without figures is kept.
    EXPECT_EQ(transcriptOf({QJsonObject{{"text", " plain"}}}), "plain");
}

TEST(InferenceAnswer, APlainAnswerHasOneSegmentPerLine)
{
    EXPECT_EQ(InferenceAnswer::transcript(parse(R"({"text": " One.\n Two.\n"})")), QString("One. Two."));
    EXPECT_EQ(InferenceAnswer::transcript(parse(R"({"text": "\u4f60\u597d\n\u4e16\u754c"})")),
              QString::fromUtf8("你好世界"));
    EXPECT_EQ(InferenceAnswer::transcript(parse(R"({"text": 5})")), std::nullopt);
    EXPECT_EQ(InferenceAnswer::transcript(parse(R"({"result": "x"})")), std::nullopt);
}

TEST(SilenceEvidence, TheEnginesDoubtIsEitherHalfOfItsNoSpeechRule)
{
    const struct {
        QJsonObject answer;
        bool doubts;
    } cases[] = {
        {QJsonObject{{"text", " Thank you."}}, false},  // no segments: nothing known
        {QJsonObject{{"segments", QJsonArray{segment(" Thank you.", 0.05, -0.3)}}}, false},
        {QJsonObject{{"segments", QJsonArray{segment(" Thank you.", 0.61, -0.3)}}}, true},
        {QJsonObject{{"segments", QJsonArray{segment(" Thank you.", 0.05, -1.0)}}}, true},
        {QJsonObject{{"segments", QJsonArray{segment(" Hi.", 0.05, -0.3), segment(" [BLANK_AUDIO]", 0.1, -0.2)}}},
         true},
        {QJsonObject{{"segments", QJsonArray{QJsonObject{{"text", " Thank you."}}}}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SilenceEvidence::engineDoubts(c.answer), c.doubts)
            << QJsonDocument(c.answer).toJson(QJsonDocument::Compact).toStdString();
}

TEST(SilenceEvidence, ARecordingIsQuietWhenNoTenthOfASecondIsLoud)
{
    std::vector<float> hum(32000);
    for (size_t i = 0; i < hum.size(); ++i)
        hum[i] = 0.01f * std::sin(float(i) * 0.3f);
    EXPECT_TRUE(SilenceEvidence::isQuiet(AudioClip(hum)));
    EXPECT_TRUE(SilenceEvidence::isQuiet(AudioClip(std::vector<float>{})));
    // One loud click is not speech either; a tenth of a second of a voice is.
    std::vector<float> click = hum;
    click[16000] = 0.5f;
    EXPECT_TRUE(SilenceEvidence::isQuiet(AudioClip(click)));
    std::vector<float> word = hum;
    for (size_t i = 16000; i < 17600; ++i)
        word[i] = 0.08f * std::sin(float(i) * 0.2f);
    EXPECT_FALSE(SilenceEvidence::isQuiet(AudioClip(word)));
}

}  // namespace
}  // namespace sayvane::test
