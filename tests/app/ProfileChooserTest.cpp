#include "app/ProfileChooser.h"

#include <gtest/gtest.h>

namespace sayvane {
namespace {

TEST(ProfileChooser, TheFirstProfileNamingTheWindowWinsAndAnUnknownWindowGetsNone)
{
    AppProfile mail;
    mail.name = "Mail";
    mail.windowClasses = {"Thunderbird", "evolution"};
    AppProfile editor;
    editor.name = "Editor";
    editor.windowClasses = {"code", "Mail"};
    const QList<AppProfile> profiles{mail, editor, AppProfile::terminalsProfile()};
    struct Case {
        const char* windowClass;
        const char* profile;  // nullptr: none
    };
    const Case cases[] = {
        {"Mail/thunderbird", "Mail"},     // class, without regard to case
        {"evolution/Evolution", "Mail"},  // instance
        {"code/Code", "Editor"},
        {"evolution/code", "Mail"},  // the first that matches
        {"Mail/Other", "Editor"},
        {"org.gnome.Evolution", nullptr},  // an app id is matched whole
        {"evolution", "Mail"},
        {"xterm/XTerm", "Terminals"},  // every terminal the paste knows
        {"org.kde.konsole", "Terminals"},
        {"kate/kate", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass);
        const AppProfile* chosen = ProfileChooser::chooseFor(profiles, c.windowClass);
        EXPECT_EQ(chosen ? chosen->name.toStdString() : std::string("-"), c.profile ? c.profile : "-");
    }
}

TEST(ProfileChooser, AProfileReplacesOnlyWhatItSets)
{
    Config general;
    general.language = "en";
    general.customVocabulary = "Orvanel";
    general.replacements = {{"vmx", "VMX", ""}};
    general.spokenPunctuation = true;
    general.cleanupEnabled = true;
    general.addSpaceAfterDictation = true;
    EXPECT_EQ(ProfileChooser::applied(general, nullptr), general);

    AppProfile profile;
    profile.name = "Chat";
    EXPECT_EQ(ProfileChooser::applied(general, &profile), general) << "everything as default";

    profile.language = "de";
    profile.customVocabulary = "Grüße";
    profile.replacements = false;
    profile.cleanup = AppProfile::Switch::off;
    profile.cleanupPrompt = "Short.";
    profile.trailingSpace = AppProfile::Switch::off;
    const Config c = ProfileChooser::applied(general, &profile);
    EXPECT_EQ(c.language, "de");
    EXPECT_EQ(c.customVocabulary, "Grüße");
    EXPECT_TRUE(c.replacements.isEmpty());
    EXPECT_FALSE(c.spokenPunctuation);
    EXPECT_FALSE(c.cleanupEnabled);
    EXPECT_EQ(c.cleanupPrompt, "Short.");
    EXPECT_FALSE(c.addSpaceAfterDictation);
    EXPECT_EQ(c.provider, general.provider);
}

}  // namespace
}  // namespace sayvane
