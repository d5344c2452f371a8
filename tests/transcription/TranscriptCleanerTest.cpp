#include "transcription/TranscriptCleaner.h"

#include <gtest/gtest.h>

using sayvane::TranscriptCleaner::cleanTranscript;
using sayvane::TranscriptCleaner::removeFillerWords;

namespace {

struct Case {
    const char* input;
    const char* expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << "«" << c.input << "»"; }

class CleanTranscript : public ::testing::TestWithParam<Case> {};
class RemoveFillerWords : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(CleanTranscript, Table)
{
    // With evidence of silence, as the engine's doubt or a quiet recording gives.
    EXPECT_EQ(cleanTranscript(QString::fromUtf8(GetParam().input), true).toStdString(),
              std::string(GetParam().expected));
}

TEST(CleanTranscript, WithoutEvidenceOfSilenceThePhraseListDropsNothing)
{
    for (const char* said : {"Thank you.", "Thanks for watching!", "Bye.", "ご視聴ありがとうございました。"})
        EXPECT_EQ(cleanTranscript(QString::fromUtf8(said), false), QString::fromUtf8(said));
    // Annotations are never speech, whatever the evidence.
    EXPECT_EQ(cleanTranscript("[BLANK_AUDIO]", false), "");
    EXPECT_EQ(cleanTranscript("(music) Thank you.", false), "Thank you.");
}

INSTANTIATE_TEST_SUITE_P(Cases, CleanTranscript,
                         ::testing::Values(
                             // Annotations go, white space collapses, inner punctuation and case stay.
                             Case{"(music) Hello *laughs* world", "Hello world"}, Case{"[BLANK_AUDIO]", ""},
                             Case{"  Hello,\n\tthere   World!  ", "Hello, there World!"},
                             Case{"[unclosed Hello", "[unclosed Hello"}, Case{"a (b) c [d] e *f* g", "a c e g"},
                             // Whole-transcript hallucinations, whatever their case and outer punctuation.
                             Case{" Thank you. ", ""}, Case{"Thanks for watching!", ""},
                             Case{"ご視聴ありがとうございました。", ""}, Case{"¡Gracias por ver!", ""},
                             Case{"[Music] Bye.", ""}, Case{"...you...", ""}, Case{"Продолжение следует...", ""},
                             Case{"Sous-titres réalisés par la communauté d'Amara.org", ""},
                             // A decomposed ü (u + combining diaeresis) matches the composed entry.
                             Case{"Vielen Dank fu\xcc\x88r's Zuschauen", ""},
                             // Phrases inside longer text stay.
                             Case{"Thank you for the update.", "Thank you for the update."},
                             Case{"You too.", "You too."}, Case{"", ""}));

TEST_P(RemoveFillerWords, Table)
{
    for (const char* language : {"en", "auto"})
        EXPECT_EQ(removeFillerWords(QString::fromUtf8(GetParam().input), QString::fromLatin1(language)).toStdString(),
                  std::string(GetParam().expected))
            << language;
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoveFillerWords,
                         ::testing::Values(Case{"Um, so, uh, I think", "So I think"},
                                           Case{"I went, um, to the store.", "I went to the store."},
                                           Case{"It was good, uh.", "It was good."}, Case{"Well, erm, yes", "Well yes"},
                                           Case{"uh, hello, um.", "Hello."}, Case{"So er we left", "So we left"},
                                           Case{"hmm", ""}, Case{"Hmmm... okay", "Okay"},
                                           // A word in capitals is an acronym, wherever it stands.
                                           Case{"I went to the ER.", "I went to the ER."},
                                           Case{"UM, the UM campus, um, is big", "UM, the UM campus is big"},
                                           Case{"ER", "ER"},
                                           // One call removes only the first of two fillers a single space apart.
                                           Case{"um um hello", "Um hello"},
                                           // Words that merely contain the letters are untouched.
                                           Case{"Summer is here", "Summer is here"},
                                           Case{"The umbrella hummed", "The umbrella hummed"},
                                           Case{"An error occurred", "An error occurred"},
                                           // A filler at the very end, before a final line feed, and an upper-casing
                                           // that becomes two letters.
                                           Case{"and then uh", "And then"}, Case{"ßo uh", "SSo"}, Case{"", ""}));

TEST(RemoveFillerWordsByLanguage, OtherLanguagesKeepEveryWord)
{
    // German "er" (he) and "um" (at), Dutch "hm", Spanish "eh": real words.
    const char* const german = "Er sagt, er kommt um 8 Uhr.";
    for (const char* language : {"de", "nl", "es", "fr"})
        EXPECT_EQ(removeFillerWords(QString::fromUtf8(german), QString::fromLatin1(language)).toStdString(), german)
            << language;
    EXPECT_EQ(removeFillerWords(QStringLiteral("uh, hello"), QStringLiteral("de")), QStringLiteral("uh, hello"));
    // The same sentence dictated as English (or auto-detected) loses its sounds.
    EXPECT_EQ(removeFillerWords(QString::fromUtf8(german), QStringLiteral("en")), QStringLiteral("Sagt, kommt 8 Uhr."));
}
