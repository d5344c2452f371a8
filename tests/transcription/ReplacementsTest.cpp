#include "transcription/Replacements.h"
#include "config/ReplacementFile.h"

#include <gtest/gtest.h>

using namespace sayvane;

namespace {

// A small rule book: names, a phrase, a line break, an emptying rule, two
// rules that overlap, non-Latin scripts, and a rule for German only.
QList<ReplacementRule> book()
{
    return {
        {"orvanel", "Orvanel", ""},
        {"vmx", "VMX", ""},
        {"new paragraph", "\n\n", ""},
        {"new york", "New York", ""},
        {"york city", "YC", ""},
        {"new york city", "NYC", ""},
        {"um", "", ""},
        {"привет мир", "Здравствуй, мир", ""},
        {"東京", "Tokyo", ""},
        {"c plus plus", "C++", ""},
        {"strasse", "Straße", "de"},
        {"smiley", ":-)", ""},
    };
}

struct Case {
    const char* language;
    bool spokenPunctuation;
    const char* input;
    const char* expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.language << " «" << c.input << "»"; }

class ApplyRules : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(ApplyRules, Table)
{
    Config config;
    config.language = QString::fromUtf8(GetParam().language);
    config.replacements = book();
    config.spokenPunctuation = GetParam().spokenPunctuation;
    const QString out = Replacements::apply(QString::fromUtf8(GetParam().input), Replacements::forDictation(config));
    EXPECT_EQ(out.toStdString(), std::string(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyRules,
    ::testing::Values(
        // Any case is matched; the written side goes in as it stands.
        Case{"en", false, "ask ORVANEL about vmx.", "ask Orvanel about VMX."},
        Case{"en", false, "Orvanel's plan", "Orvanel's plan"},
        // Whole words only, Unicode letters and digits included.
        Case{"en", false, "orvanels and vmx2 and vmxé", "orvanels and vmx2 and vmxé"},
        Case{"en", false, "(vmx) vmx-2", "(VMX) VMX-2"},
        // A phrase matches across any white space.
        Case{"en", false, "in new\t  york today", "in New York today"},
        // Overlaps: the leftmost match, and at one place the longest phrase.
        Case{"en", false, "new york city hall", "NYC hall"}, Case{"en", false, "old york city", "old YC"},
        // Written text is not matched again, and a rule may write nothing.
        Case{"en", false, "um orvanel", "Orvanel"}, Case{"en", false, "so um", "so"},
        // A line break takes the place of the spaces around it.
        Case{"en", false, "Done. new paragraph Next", "Done.\n\nNext"},
        // Non-Latin scripts: Cyrillic matches case-insensitively; Han needs no spaces.
        Case{"en", false, "Привет   мир!", "Здравствуй, мир!"}, Case{"en", false, "東京に行く", "Tokyoに行く"},
        Case{"en", false, "c plus plus rocks", "C++ rocks"},
        // A rule for German only applies to German dictation.
        Case{"en", false, "strasse", "strasse"}, Case{"de", false, "Die strasse", "Die Straße"},
        Case{"auto", false, "strasse", "strasse"},
        // An opening mark is written like any other text.
        Case{"en", false, "hi smiley", "hi :-)"},
        // Spoken punctuation (English, when switched on) replaces the
        // engine's own spacing and commas around the word.
        Case{"en", true, "Hello comma world full stop", "Hello, world."},
        Case{"en", true, "Hello, comma, world. Is it question mark.", "Hello, world. Is it?"},
        Case{"en", true, "one new line two", "one\ntwo"}, Case{"auto", true, "yes exclamation mark", "yes!"},
        Case{"de", true, "Komma comma", "Komma comma"}, Case{"en", false, "Hello comma world", "Hello comma world"},
        Case{"en", true, "a commander", "a commander"}, Case{"en", true, "a period of time", "a period of time"}));

TEST(Replacements, UserRulesComeBeforeSpokenPunctuationAndNoRulesLeaveTheText)
{
    Config config;
    config.language = "en";
    config.spokenPunctuation = true;
    config.replacements = {{"comma", "COMMA", ""}};
    EXPECT_EQ(Replacements::apply("a comma b", Replacements::forDictation(config)), "a COMMA b");
    EXPECT_EQ(Replacements::apply("a (comma b", {}), "a (comma b");
    // Rules with characters that mean something to a pattern are literal.
    EXPECT_EQ(Replacements::apply("say a.b or axb", {{"a.b", "dot", ""}}), "say dot or axb");
    EXPECT_EQ(Replacements::apply("x $1 y", {{"$1", "\\1 $0", ""}}), "x \\1 $0 y");
}

TEST(ReplacementFile, ReadsRulesAndNamesEachBadLineByItsNumber)
{
    const ReplacementFile::Parsed parsed = ReplacementFile::parse("# my words\n"
                                                                  "\n"
                                                                  "orvanel => Orvanel\n"
                                                                  "  new paragraph   =>  \\n\\n  \r\n"
                                                                  "[de] strasse => Straße\n"
                                                                  "no arrow here\n"
                                                                  " => nothing said\n"
                                                                  "[xx-!!] a => b\n"
                                                                  "[de b => c\n"
                                                                  "arrow => => and C:\\path\\n\\\\n\n"
                                                                  "drop me =>\n");
    EXPECT_EQ(parsed.rules,
              (QList<ReplacementRule>{{"orvanel", "Orvanel", ""},
                                      {"new paragraph", "\n\n", ""},
                                      {"strasse", "Straße", "de"},
                                      {"arrow", "=> and C:\\path\n\\n", ""},
                                      {"drop me", "", ""}}));
    ASSERT_EQ(parsed.problems.size(), 4) << parsed.problems.join('\n').toStdString();
    EXPECT_TRUE(parsed.problems[0].startsWith("Line 6: ")) << parsed.problems[0].toStdString();
    EXPECT_TRUE(parsed.problems[0].contains("=>"));
    EXPECT_TRUE(parsed.problems[1].startsWith("Line 7: "));
    EXPECT_TRUE(parsed.problems[2].startsWith("Line 8: "));
    EXPECT_TRUE(parsed.problems[3].startsWith("Line 9: "));
}

TEST(ReplacementFile, WhatIsWrittenReadsBackTheSame)
{
    const QList<ReplacementRule> rules{{"new paragraph", "\n\n", ""},
                                       {"path", "C:\\temp\\new", "en"},
                                       {"tab", "\t", ""},
                                       {"smiley", ":-) # not a comment", "pt-BR"}};
    const QString text = ReplacementFile::format(rules);
    EXPECT_TRUE(text.startsWith('#'));
    EXPECT_TRUE(text.contains("new paragraph => \\n\\n\n"));
    const ReplacementFile::Parsed back = ReplacementFile::parse(text);
    EXPECT_TRUE(back.problems.isEmpty()) << back.problems.join('\n').toStdString();
    EXPECT_EQ(back.rules, rules);
}
