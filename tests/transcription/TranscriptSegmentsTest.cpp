#include "transcription/TranscriptSegments.h"

#include <gtest/gtest.h>

using sayvane::TranscriptSegments::join;
using sayvane::TranscriptSegments::joinLines;

namespace {

struct JoinCase {
    QStringList segments;
    const char* expected;
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << "«" << c.segments.join(u'|').toStdString() << "»"; }

class JoinSegments : public ::testing::TestWithParam<JoinCase> {};

}  // namespace

TEST_P(JoinSegments, Table) { EXPECT_EQ(join(GetParam().segments).toStdString(), std::string(GetParam().expected)); }

INSTANTIATE_TEST_SUITE_P(Cases, JoinSegments,
                         ::testing::Values(
                             // whisper-server's segments start with a space; none is doubled or leads.
                             JoinCase{{" Hello there.", " How are you?"}, "Hello there. How are you?"},
                             JoinCase{{" One", "", "  ", " two "}, "One two"}, JoinCase{{}, ""}, JoinCase{{" \t"}, ""},
                             // Chinese and Japanese meet without a space; other scripts keep one.
                             JoinCase{{"我们今天", "去公园。"}, "我们今天去公园。"},
                             JoinCase{{"今日は", "いい天気です"}, "今日はいい天気です"},
                             JoinCase{{"東京。", "テスト"}, "東京。テスト"},
                             JoinCase{{"안녕하세요", "반갑습니다"}, "안녕하세요 반갑습니다"},
                             JoinCase{{"Version 2", "北京"}, "Version 2 北京"},
                             JoinCase{{"Привет", "мир"}, "Привет мир"},
                             // A character outside the basic plane at the edge is read whole.
                             JoinCase{{"𠀀", "𠀁"}, "𠀀𠀁"}));

TEST(JoinLines, EachLineIsASegment)
{
    EXPECT_EQ(joinLines(QStringLiteral(" First sentence.\n Second one after a pause.\n")).toStdString(),
              "First sentence. Second one after a pause.");
    EXPECT_EQ(joinLines(QStringLiteral("你好\n世界\n")).toStdString(), "你好世界");
}
