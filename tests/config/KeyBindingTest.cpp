// The dictation bindings: their text form, and how they sit with the
// earlier `hotkey` and `activationMode` keys of config.json.
#include "config/KeyBinding.h"
#include "config/Config.h"

#include "support/QtPrinters.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace sayvane;

namespace {

struct TextCase {
    const char* text;
    // The stored form it reads as; nullptr for a text that is no binding.
    const char* stored;
};

TEST(KeyBinding, TextFormsReadBackAsTheyAreWritten)
{
    const TextCase cases[] = {
        {"RightAlt:hold", "RightAlt:hold"},
        {"LeftCtrl", "LeftCtrl:hold"},
        {"AltGr:toggle", "RightAlt:toggle"},
        {"ctrl+space:toggle", "Ctrl+Space:toggle"},
        {"Alt+Ctrl+Space:toggle", "Ctrl+Alt+Space:toggle"},
        {"Super+D", "Super+D:hold"},
        {"F13:toggle", "F13:toggle"},
        {"Pause", "Pause:hold"},
        {"Insert:hold", "Insert:hold"},
        {"MiddleButton:hold", "MiddleButton:hold"},
        {"Button9:toggle", "Button9:toggle"},
        {"Shift+Button8:hold", "Shift+Button8:hold"},
        {"Key240:hold", "Key240:hold"},
        {"Fn:hold", "Fn:hold"},
        {"Ctrl+Alt", nullptr},  // a combination ends in a key that is no modifier
        {"Ctrl+Ctrl+Space", nullptr},
        {"Escape", nullptr},  // Escape cancels
        {"Button1", nullptr},
        {"Key1", nullptr},
        {"Hyper+Space", nullptr},
        {"Space:sometimes", nullptr},
        {"Key007", nullptr},
        {"", nullptr},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<KeyBinding> binding = KeyBinding::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(binding.has_value(), c.stored != nullptr);
        if (!binding)
            continue;
        EXPECT_EQ(binding->text(), QString::fromLatin1(c.stored));
        EXPECT_EQ(KeyBinding::parse(binding->text()), binding);
    }
}

TEST(KeyBinding, ListsHoldAtMostTwoDifferentBindings)
{
    EXPECT_EQ(KeyBinding::parseList(QStringLiteral("RightAlt:hold, Ctrl+Alt+Space:toggle"))->size(), 2);
    EXPECT_EQ(KeyBinding::parseList(QString())->size(), 0);
    EXPECT_FALSE(KeyBinding::parseList(QStringLiteral("F13:hold, F13:toggle")));
    EXPECT_FALSE(KeyBinding::parseList(QStringLiteral("F13, F14, F15")));
    EXPECT_FALSE(KeyBinding::parseList(QStringLiteral("F13, Nonsense")));
}

TEST(KeyBinding, TitlesNameTheKeysAsPeopleDo)
{
    EXPECT_EQ(KeyBinding::parse("LeftSuper")->title(), QStringLiteral("Left Super"));
    EXPECT_EQ(KeyBinding::parse("Ctrl+Shift+Space")->title(), QStringLiteral("Ctrl+Shift+Space"));
    EXPECT_EQ(KeyBinding::parse("MiddleButton")->title(), QStringLiteral("Middle mouse button"));
    EXPECT_EQ(KeyBinding::parse("Alt+Button9")->title(), QStringLiteral("Alt+Mouse button 9"));
    EXPECT_EQ(KeyBinding::xButtonOf(KeyBinding::parse("Button8")->code), 8);
    EXPECT_EQ(KeyBinding::codeOfXButton(2), KeyBinding::parse("MiddleButton")->code);
}

// config.json of an earlier version: each key in each mode becomes the same
// binding, and reads back the same from what is written.
TEST(KeyBindingMigration, EachEarlierKeyAndModeBecomesTheSameBinding)
{
    const std::pair<const char*, const char*> keys[] = {
        {"rightOption", "RightAlt"}, {"rightCommand", "RightSuper"}, {"rightControl", "RightCtrl"}, {"fnGlobe", "Fn"}};
    for (const auto& [raw, name] : keys) {
        for (const char* mode : {"hold", "toggle"}) {
            SCOPED_TRACE(std::string(raw) + " " + mode);
            const QJsonObject earlier{{"hotkey", raw}, {"activationMode", mode}};
            const std::optional<Config> read = Config::fromJson(QJsonDocument(earlier).toJson());
            ASSERT_TRUE(read);
            const QString expected = QStringLiteral("%1:%2").arg(QLatin1String(name), QLatin1String(mode));
            EXPECT_EQ(KeyBinding::listText(read->bindings()), expected);

            const QJsonObject written = QJsonDocument::fromJson(read->toJson()).object();
            EXPECT_EQ(written.value("keyBindings").toString(), QString()) << "nothing beyond the earlier keys";
            EXPECT_EQ(written.value("hotkey").toString(), QLatin1String(raw)) << "still there for the earlier version";
            EXPECT_EQ(written.value("activationMode").toString(), QLatin1String(mode));
            EXPECT_EQ(Config::fromJson(read->toJson())->bindings(), read->bindings());
        }
    }
}

TEST(KeyBindingMigration, NewBindingsKeepTheEarlierKeysReadable)
{
    Config c = Config::defaults();
    c.setBindings({*KeyBinding::parse("RightCtrl:toggle"), *KeyBinding::parse("Ctrl+Alt+Space:toggle")});
    EXPECT_EQ(c.hotkey, HotkeyChoice::rightCtrl) << "the first is one of the earlier keys: written there too";
    EXPECT_EQ(c.activationMode, ActivationMode::toggle);
    EXPECT_EQ(KeyBinding::listText(Config::fromJson(c.toJson())->bindings()),
              QStringLiteral("RightCtrl:toggle, Ctrl+Alt+Space:toggle"));

    // An earlier version changed its keys afterwards: the first binding follows.
    QJsonObject edited = QJsonDocument::fromJson(c.toJson()).object();
    edited.insert("hotkey", "rightCommand");
    edited.insert("activationMode", "hold");
    EXPECT_EQ(KeyBinding::listText(Config::fromJson(QJsonDocument(edited).toJson())->bindings()),
              QStringLiteral("RightSuper:hold, Ctrl+Alt+Space:toggle"));

    // A first binding the earlier keys cannot say leaves them as they were.
    c.setBindings({*KeyBinding::parse("Button8:hold")});
    EXPECT_EQ(c.hotkey, HotkeyChoice::rightCtrl);
    EXPECT_EQ(KeyBinding::listText(Config::fromJson(c.toJson())->bindings()), QStringLiteral("Button8:hold"));
}

TEST(KeyBindingMigration, AnUnreadableListCostsOnlyItself)
{
    QList<ReplacedValue> replaced;
    const std::optional<Config> read = Config::fromJson(
        R"({"keyBindings": "Ctrl+Nothing:hold", "hotkey": "rightControl", "language": "de"})", &replaced);
    ASSERT_TRUE(read);
    EXPECT_EQ(KeyBinding::listText(read->bindings()), QStringLiteral("RightCtrl:hold"));
    EXPECT_EQ(read->language, QStringLiteral("de"));
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(replaced.first().key, QStringLiteral("keyBindings"));
}

}  // namespace
