#include "AppShellFixture.h"

#include "app/HistoryKeeper.h"
#include "ui/HistoryWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace sayvane::test {
namespace {

class HistoryWindowTest : public AppShellTest {
protected:
    void say(const QString& text)
    {
        dictate();
        engine->requests.back().second({std::nullopt, text});
        clock.advance(11s);  // the clipboard restored, the injector free
    }

    HistoryKeeper& keeper() { return *app->findChild<HistoryKeeper*>(); }
    // The history file, as another reader of it sees it.
    QList<HistoryEntry> onDisk()
    {
        ConfigStore settings(ConfigStore::Access::readOnly);
        return HistoryStore(settings, clock).entries();
    }
    static HistoryWindow* historyWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("historyWindow"))
                return qobject_cast<HistoryWindow*>(widget);
        return nullptr;
    }
    HistoryWindow* open()
    {
        keeper().openWindow();
        return historyWindow();
    }

    static QListWidget* list(QWidget* window) { return window->findChild<QListWidget*>("historyList"); }
    static QStringList shownTexts(QWidget* window)
    {
        QStringList texts;
        QListWidget* entries = list(window);
        for (int row = 0; row < entries->count(); ++row)
            if (!entries->item(row)->isHidden())
                texts << entries->item(row)->data(Qt::UserRole + 1).toString();
        return texts;
    }
    static QPushButton* button(QWidget* window, const char* name)
    {
        return window->findChild<QPushButton*>(QString::fromLatin1(name));
    }
};

TEST_F(HistoryWindowTest, ADeliveredDictationIsKeptWithWhereItWentAndWhatMadeIt)
{
    launch();
    setConfig([](Config& c) {
        c.keepHistory = true;
        c.removeFillerWords = true;
    });
    platform.input->focus.windowClass = QStringLiteral("gedit/Gedit");
    say(QStringLiteral("um hello there"));

    const QList<HistoryEntry> entries = onDisk();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].text, QStringLiteral("Hello there"));
    EXPECT_EQ(entries[0].engineText, QStringLiteral("um hello there"));
    EXPECT_EQ(entries[0].application, QStringLiteral("gedit/Gedit"));
    EXPECT_EQ(entries[0].engine, QStringLiteral("local: ") + QFileInfo(config().modelPath).fileName());
    EXPECT_DOUBLE_EQ(entries[0].seconds, 1.0);
}

TEST_F(HistoryWindowTest, SearchFindsEveryWordIgnoringCaseAndDeleteRemovesFromTheFile)
{
    const struct {
        const char* query;
        QStringList shown;
    } cases[] = {
        {"", {"The lazy DOG", "quick brown fox", "a brown dog"}},
        {"brown", {"quick brown fox", "a brown dog"}},
        {"dog BROWN", {"a brown dog"}},
        {"  dog  ", {"The lazy DOG", "a brown dog"}},
        {"cat", {}},
    };
    launch();
    setConfig([](Config& c) { c.keepHistory = true; });
    for (const char* text : {"a brown dog", "quick brown fox", "The lazy DOG"})
        say(QString::fromUtf8(text));

    HistoryWindow* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->findChild<QLabel*>("historySessionNote")->isVisible());
    auto* search = window->findChild<QLineEdit*>("historySearch");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        search->setText(QString::fromUtf8(c.query));
        EXPECT_EQ(shownTexts(window), c.shown);
        EXPECT_EQ(button(window, "historyDelete")->isEnabled(), !c.shown.isEmpty());
        EXPECT_EQ(window->findChild<QLabel*>("historyEmpty")->isVisible(), c.shown.isEmpty());
    }

    // Delete from the keyboard: the chosen (first shown) entry goes from the file.
    search->setText(QStringLiteral("brown"));
    list(window)->setFocus();
    QTest::keyClick(list(window), Qt::Key_Delete);
    EXPECT_EQ(shownTexts(window), QStringList{"a brown dog"});
    QStringList kept;
    for (const HistoryEntry& e : onDisk())
        kept << e.text;
    EXPECT_EQ(kept, (QStringList{"The lazy DOG", "a brown dog"}));

    // Delete all asks first; Cancel keeps everything, "Delete All" takes it.
    for (const bool confirm : {false, true}) {
        QTimer::singleShot(0, [confirm] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons())
                if ((box->buttonRole(b) == QMessageBox::DestructiveRole) == confirm)
                    b->click();
        });
        button(window, "historyDeleteAll")->click();
        EXPECT_EQ(QFileInfo::exists(HistoryStore::defaultFile()), !confirm);
    }
    search->clear();
    EXPECT_TRUE(shownTexts(window).isEmpty());
}

TEST_F(HistoryWindowTest, CopyAndInsertGiveTheTextOutAndInsertWaitsForTheFocusToGoBack)
{
    launch();
    say(QStringLiteral("session text"));
    HistoryWindow* window = open();
    ASSERT_NE(window, nullptr);
    // Without the setting: this session's dictations, and how to keep them.
    EXPECT_TRUE(window->findChild<QLabel*>("historySessionNote")->isVisible());
    EXPECT_EQ(shownTexts(window), QStringList{"session text"});
    EXPECT_FALSE(QFileInfo::exists(HistoryStore::defaultFile()));

    button(window, "historyCopy")->click();
    EXPECT_EQ(platform.clipboard->text(), QStringLiteral("session text"));
    EXPECT_EQ(pillText(), QStringLiteral("Copied ✓"));

    const qsizetype chords = platform.input->chords.size();
    platform.input->focus.isOurs = true;  // the History window still has it
    list(window)->setFocus();
    QTest::keyClick(list(window), Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    const int queries = platform.input->focusQueries;
    clock.advance(100ms);
    EXPECT_GT(platform.input->focusQueries, queries) << "the focus is watched";
    EXPECT_EQ(platform.input->chords.size(), chords) << "nothing goes into our own window";
    platform.input->focus.isOurs = false;  // the window focused before has it again
    for (int i = 0; i < 10; ++i) {
        clock.advance(20ms);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(platform.input->chords.size(), chords + 1);
    EXPECT_EQ(platform.clipboard->writes.last(), QStringLiteral("session text"));

    // Deleting a session entry takes it from the Recent Dictations.
    window = open();
    button(window, "historyDelete")->click();
    EXPECT_TRUE(historyTexts().isEmpty());
}

TEST_F(HistoryWindowTest, SwitchingTheHistoryOffOffersToDeleteTheFile)
{
    launch();
    setConfig([](Config& c) { c.keepHistory = true; });
    say(QStringLiteral("kept"));
    ASSERT_TRUE(QFileInfo::exists(HistoryStore::defaultFile()));
    alerts.clear();

    setConfig([](Config& c) { c.keepHistory = false; });
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("The history of dictations is no longer kept"));
    ASSERT_EQ(alerts[0].actions.size(), 1);
    EXPECT_EQ(alerts[0].actions[0].label, QStringLiteral("Delete History"));
    EXPECT_TRUE(QFileInfo::exists(HistoryStore::defaultFile())) << "only when asked";
    alerts[0].actions[0].run();
    EXPECT_FALSE(QFileInfo::exists(HistoryStore::defaultFile()));
}

// A typer that records what it is given and ends as the test says.
class ScriptedTyper final : public TextTyper {
public:
    BackendInfo backendInfo() const override { return {QStringLiteral("scripted"), {}}; }
    void type(const QString& text, Done done) override
    {
        texts << text;
        pending = std::move(done);
    }
    QStringList texts;
    Done pending;
};

TEST_F(HistoryWindowTest, TypingInsteadOfPastingLeavesTheClipboardAloneAndSaysWhereItStopped)
{
    auto scripted = std::make_shared<ScriptedTyper>();
    typer = scripted;
    launch();
    setConfig([](Config& c) { c.typeText = true; });
    dictate();
    engine->requests.back().second({std::nullopt, QStringLiteral("typed, not pasted")});
    ASSERT_EQ(scripted->texts, QStringList{"typed, not pasted"});
    alerts.clear();
    scripted->pending({TextTyper::Result::End::keyPressed, 5, 17});
    EXPECT_TRUE(platform.clipboard->writes.isEmpty()) << "nothing went through the clipboard";
    EXPECT_TRUE(platform.input->chords.isEmpty());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Typing stopped"));
    EXPECT_TRUE(alerts[0].informative.startsWith(QStringLiteral("5 of 17 characters were typed")));
    EXPECT_EQ(historyTexts(), QStringList{"typed, not pasted"}) << "the whole text stays at hand";

    // Typing only as the fallback: with working paste keys, the paste.
    setConfig([](Config& c) {
        c.typeText = false;
        c.typeWhenPasteFails = true;
    });
    clock.advance(11s);
    dictate();
    engine->requests.back().second({std::nullopt, QStringLiteral("pasted")});
    clock.advance(100ms);
    EXPECT_EQ(scripted->texts.size(), 1);
    EXPECT_EQ(platform.clipboard->writes, QStringList{"pasted"});
}

}  // namespace
}  // namespace sayvane::test
