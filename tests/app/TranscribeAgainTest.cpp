// A delivered dictation whose recording is kept is transcribed again from
// the History window, with the model in use (the running engine), another
// installed model (an engine of its own, a second whisper-server stand-in)
// or the remote service; the new text is kept beside the old one and can be
// copied or inserted.
#include "AppShellFixture.h"

#include "../transcription/StandIn.h"

#include "app/DeliveredRecordings.h"
#include "app/HistoryKeeper.h"
#include "support/DriveClock.h"
#include "transcription/WhisperEngine.h"
#include "transcription/WhisperEngineControl.h"
#include "ui/HistoryWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QListWidget>
#include <QPushButton>

using namespace std::chrono_literals;

namespace sayvane::test {
namespace {

class TranscribeAgainTest : public AppShellTest {
protected:
    StandIn standIn;
    std::vector<std::unique_ptr<WhisperEngine>> whispers;
    QString otherModel;

    void SetUp() override
    {
        AppShellTest::SetUp();
        const QString model = TestHome::current()->path() + QStringLiteral("/model.bin");
        QFile(model).open(QIODevice::WriteOnly);
        QDir().mkpath(Config::modelsDir());
        otherModel = QDir(Config::modelsDir()).filePath(QStringLiteral("ggml-other.bin"));
        QFile(otherModel).open(QIODevice::WriteOnly);
        Config c = Config::defaults();
        c.modelPath = model;
        c.whisperServerPath = StandIn::path();
        c.serverPort = freePort();
        c.checkForUpdates = false;
        c.keepHistory = true;
        c.keepRecordingsDays = 7;
        writeConfig(c);
    }

    void TearDown() override
    {
        app.reset();
        for (const std::unique_ptr<WhisperEngine>& whisper : whispers)
            whisper->shutdown(1s);
        AppShellTest::TearDown();
    }

    // The shell with real engines on the test's clock: the running one and
    // any made for transcribing again.
    void launchReal()
    {
        AppEnvironment env = environment();
        env.makeEngine = [this](ConfigStore& store) -> std::unique_ptr<EngineControl> {
            whispers.push_back(std::make_unique<WhisperEngine>(store, clock));
            whispers.back()->setHttpTimeouts(300ms, 10s);
            return std::make_unique<WhisperEngineControl>(*whispers.back());
        };
        app = std::make_unique<AppDelegate>(env);
        app->launch();
    }
    bool drive(const std::function<bool()>& done) { return driveClock(clock, done); }
    void answerWith(const char* text)
    {
        standIn.control(
            QJsonObject{{"inference", QJsonObject{{"body", QStringLiteral("{\"text\": \" %1\\n\"}").arg(text)}}}});
    }
    HistoryWindow* open()
    {
        app->findChild<HistoryKeeper*>()->openWindow();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("historyWindow"))
                return qobject_cast<HistoryWindow*>(widget);
        return nullptr;
    }
    static QStringList alternatives(QWidget* window)
    {
        QStringList texts;
        auto* list = window->findChild<QListWidget*>("historyAlternatives");
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    }
    static void choose(QWidget* window, const QString& title)
    {
        auto* chooser = window->findChild<QComboBox*>("historyTranscriber");
        const int index = chooser->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        chooser->setCurrentIndex(index);
    }
    static QPushButton* button(QWidget* window, const char* name)
    {
        return window->findChild<QPushButton*>(QString::fromLatin1(name));
    }
};

TEST_F(TranscribeAgainTest, AnotherModelGivesTheNewTextBesideTheOld)
{
    launchReal();
    ASSERT_TRUE(drive([&] { return app->engine().state() == EngineControl::State::ready; }));
    answerWith("the first try");
    dictate();
    ASSERT_TRUE(drive([&] { return !inserted().isEmpty(); }));
    ASSERT_EQ(inserted(), QStringList{QStringLiteral("the first try")});
    platform.clipboard->readByTarget();
    clock.advance(11s);

    HistoryWindow* window = open();
    ASSERT_NE(window, nullptr);
    auto* chooser = window->findChild<QComboBox*>("historyTranscriber");
    ASSERT_EQ(chooser->count(), 2) << "the model in use and the other installed one";
    EXPECT_TRUE(chooser->itemText(0).endsWith(QStringLiteral("(in use)")));
    EXPECT_FALSE(window->findChild<QListWidget*>("historyAlternatives")->isVisible());
    ASSERT_TRUE(button(window, "historyTranscribeAgain")->isVisible());

    // Another model: a server of its own, on a port of its own, stopped after.
    answerWith("the second try");
    const qsizetype starts = standIn.starts().size();
    choose(window, QStringLiteral("ggml-other.bin"));
    button(window, "historyTranscribeAgain")->click();
    ASSERT_TRUE(drive([&] { return !alternatives(window).isEmpty(); }));
    EXPECT_EQ(alternatives(window), QStringList{QStringLiteral("local: ggml-other.bin\nthe second try")});
    ASSERT_EQ(standIn.starts().size(), starts + 1);
    const QJsonArray argv = standIn.starts().back().value("argv").toArray();
    EXPECT_TRUE(argv.contains(otherModel));
    EXPECT_FALSE(argv.contains(QString::number(config().serverPort)));
    EXPECT_EQ(pillText(), QStringLiteral("Transcribed again ✓"));

    // The model in use: the running engine, no new server.
    answerWith("the third try");
    choose(window, chooser->itemText(0));
    button(window, "historyTranscribeAgain")->click();
    ASSERT_TRUE(drive([&] { return alternatives(window).size() == 2; }));
    EXPECT_EQ(alternatives(window)[1], QStringLiteral("local: model.bin\nthe third try"));

    // Kept in the history file beside the text as delivered.
    ConfigStore settings(ConfigStore::Access::readOnly);
    const QList<HistoryEntry> entries = HistoryStore(settings, clock).entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].text, QStringLiteral("the first try"));
    ASSERT_EQ(entries[0].alternatives.size(), 2);
    EXPECT_EQ(entries[0].alternatives[0].text, QStringLiteral("the second try"));
    EXPECT_EQ(entries[0].alternatives[0].engine, QStringLiteral("local: ggml-other.bin"));

    // The chosen alternative is copied, or inserted where the focus was.
    auto* list = window->findChild<QListWidget*>("historyAlternatives");
    list->setCurrentRow(0);
    button(window, "historyAlternativeCopy")->click();
    EXPECT_EQ(platform.clipboard->text(), QStringLiteral("the second try"));
    const qsizetype writes = platform.clipboard->writes.size();
    button(window, "historyAlternativeInsert")->click();
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(drive([&] { return platform.clipboard->writes.size() > writes; }));
    EXPECT_EQ(platform.clipboard->writes.last(), QStringLiteral("the second try"));
    ASSERT_TRUE(drive([&] { return whispers.size() == 2 && whispers[1]->processId() == 0; }))
        << "its own engine stopped once it answered";

    // Deleting the dictation deletes its kept recording.
    const QDir delivered(DeliveredRecordings::defaultFolder());
    ASSERT_EQ(delivered.entryList(QDir::Files).size(), 1);
    window = open();
    button(window, "historyDelete")->click();
    EXPECT_TRUE(delivered.entryList(QDir::Files).isEmpty());
}

TEST_F(TranscribeAgainTest, OnlyAnEntryWhoseRecordingIsKeptOffersIt)
{
    launchReal();
    ASSERT_TRUE(drive([&] { return app->engine().state() == EngineControl::State::ready; }));
    answerWith("kept one");
    dictate();
    ASSERT_TRUE(drive([&] { return !inserted().isEmpty(); }));
    platform.clipboard->readByTarget();
    clock.advance(11s);
    setConfig([](Config& c) { c.keepRecordingsDays = 0; });  // the kept one goes
    answerWith("not kept");
    dictate();
    ASSERT_TRUE(drive([&] { return inserted().size() == 2; }));

    HistoryWindow* window = open();
    ASSERT_NE(window, nullptr);
    auto* list = window->findChild<QListWidget*>("historyList");
    ASSERT_EQ(list->count(), 2);
    for (int row = 0; row < 2; ++row) {
        list->setCurrentRow(row);
        EXPECT_FALSE(button(window, "historyTranscribeAgain")->isVisible()) << row;
    }
    EXPECT_TRUE(QDir(DeliveredRecordings::defaultFolder()).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace sayvane::test
