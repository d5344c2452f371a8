#include "AppShellFixture.h"

#include "support/ScopedEnv.h"
#include "support/TestFiles.h"
#include "system/TextInjector.h"

#include <QStandardPaths>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <optional>

using namespace std::chrono_literals;

namespace sayvane::test {
namespace {

using StatusMenuTest = AppShellTest;

QStringList titles(QMenu* menu)
{
    QStringList list;
    for (QAction* action : menu->actions())
        list << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return list;
}

TEST_F(StatusMenuTest, TheMenuHasEveryEntryInOrder)
{
    // "Check for Updates…" only where the build has somewhere to ask.
    for (const bool updateHost : {false, true}) {
        SCOPED_TRACE(updateHost ? "with an update host" : "without an update host");
        std::optional<ScopedEnv> host;
        if (updateHost)
            host.emplace("SAYVANE_UPDATE_HOST", "https://updates.example.org");
        launch();
        QMenu* menu = tray().statusMenu();
        ASSERT_NE(menu, nullptr);
        QStringList expected{"Update available",
                             "---",
                             "Ready — ggml-large-v3-turbo.bin",
                             "Open Welcome…",
                             "---",
                             "Hold Right Alt to dictate",
                             "Mic: —",
                             "---",
                             "Recent Dictations",
                             "History…",
                             "Restore earlier clipboard",
                             "Retry last recording",
                             "Failed Recordings",
                             "---",
                             "Settings…",
                             "Restart Engine",
                             "Check for Updates…",
                             "About Sayvane",
                             "---",
                             "Quit Sayvane"};
        if (!updateHost)
            expected.removeAll(QStringLiteral("Check for Updates…"));
        EXPECT_EQ(titles(menu), expected);
        EXPECT_FALSE(tray().updateMenuItem()->isVisible());
        EXPECT_FALSE(tray().updateSeparator()->isVisible());
        EXPECT_FALSE(tray().statusMenuItem()->isEnabled()) << "nothing to mend";
        EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("trayWelcome"))->isVisible());
        EXPECT_FALSE(tray().hintMenuItem()->isEnabled());
        EXPECT_NE(tray().microphoneMenu(), nullptr) << "the microphone line chooses the input";
        EXPECT_FALSE(tray().retryLastMenuItem()->isVisible()) << "no failed recordings";
        EXPECT_FALSE(tray().recordingsMenu()->menuAction()->isVisible());
        EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("restoreEarlierClipboard"))->isVisible());
        EXPECT_EQ(menu->actions()[14]->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
        EXPECT_EQ(menu->actions().last()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        app.reset();
    }
}

// A paste target that has not read in time keeps the user's clipboard in
// memory, behind a menu entry that puts it back.
TEST_F(StatusMenuTest, TheEarlierClipboardKeptFromATargetThatDidNotReadComesBackFromTheMenu)
{
    launch();
    platform.clipboard->writeElsewhere(ClipboardSnapshot::ofText(QStringLiteral("a password")));
    dictate();
    engine->requests.back().second({std::nullopt, QStringLiteral("dictated")});
    QAction* restore = tray().statusMenu()->findChild<QAction*>(QStringLiteral("restoreEarlierClipboard"));
    ASSERT_NE(restore, nullptr);
    clock.advance(TextInjector::kReadLimit + 1s);
    EXPECT_EQ(platform.clipboard->text(), QStringLiteral("dictated"));
    EXPECT_TRUE(restore->isVisible());
    restore->trigger();
    EXPECT_EQ(platform.clipboard->text(), QStringLiteral("a password"));
    EXPECT_FALSE(restore->isVisible());
}

TEST_F(StatusMenuTest, TheStatusLineFollowsTheEngineAndTheProvider)
{
    // With the program and the model in place, the line is the engine's state.
    const QString model = TestHome::current()->path() + QStringLiteral("/m/ggml-base.en.bin");
    ASSERT_TRUE(writeFile(model, {}));
    launch();
    setConfig([&](Config& c) {
        c.modelPath = model;
        c.whisperServerPath = QStandardPaths::findExecutable(QStringLiteral("true"));
    });
    engine->message = QStringLiteral("Could not launch whisper-server: Permission denied. Check the file.");
    const std::pair<EngineControl::State, const char*> local[] = {
        {EngineControl::State::stopped, "Engine stopped"},
        {EngineControl::State::starting, "Loading model (ggml-base.en.bin)…"},
        {EngineControl::State::ready, "Ready — ggml-base.en.bin"},
        {EngineControl::State::idle, "Idle — wakes on dictation"},
        {EngineControl::State::failed, "Engine: Could not launch whisper-server: Permission denied"},
    };
    for (const auto& [state, text] : local) {
        engine->setState(state);
        EXPECT_EQ(tray().statusMenuItem()->text(), QString::fromUtf8(text));
    }
    // A crashed engine that is being started again is not a problem.
    engine->restarting = true;
    engine->setState(EngineControl::State::failed);
    EXPECT_EQ(tray().statusMenuItem()->text(), QStringLiteral("Starting the engine again (ggml-base.en.bin)…"));
    EXPECT_FALSE(tray().statusMenuItem()->isEnabled());
    engine->restarting = false;
    // A failed engine names what is missing, whatever its message says.
    setConfig([](Config& c) { c.whisperServerPath = QStringLiteral("/nonexistent/whisper-server"); });
    EXPECT_EQ(tray().statusMenuItem()->text(), QStringLiteral("Engine: whisper-server not found"));
    tray().statusMenuItem()->trigger();  // opens Settings where it is mended
    EXPECT_EQ(settingsSection, SettingsSection::engine);
    // The Welcome, which installs whisper-server, can be opened again.
    QAction* welcome = tray().statusMenu()->findChild<QAction*>(QStringLiteral("trayWelcome"));
    ASSERT_TRUE(welcome->isVisible());
    welcome->trigger();
    ASSERT_NE(windows().welcomeWindow(), nullptr);
    EXPECT_TRUE(windows().welcomeWindow()->isVisible());
    windows().welcomeWindow()->close();

    engine->setState(EngineControl::State::ready);
    setConfig([](Config& c) { c.provider = TranscriptionProvider::groq; });
    EXPECT_EQ(tray().statusMenuItem()->text(), QStringLiteral("Groq: add API key in Settings"))
        << "the line follows the value being assigned";
    setConfig([](Config& c) { c.apiKeys[QStringLiteral("groq")] = QStringLiteral("gsk"); });
    EXPECT_EQ(tray().statusMenuItem()->text(), QStringLiteral("Ready — Groq (whisper-large-v3-turbo)"));
    EXPECT_FALSE(welcome->isVisible()) << "nothing is missing";
    setConfig([](Config& c) {
        c.provider = TranscriptionProvider::custom;
        c.apiKeys[QStringLiteral("custom")] = QStringLiteral("k");
        c.apiModelOverride = QStringLiteral("my-model");
    });
    EXPECT_EQ(tray().statusMenuItem()->text(), QStringLiteral("Ready — Custom (OpenAI-compatible) (my-model)"));
    setConfig([](Config& c) { c.provider = TranscriptionProvider::openai; });
    EXPECT_EQ(tray().statusMenuItem()->text(), QStringLiteral("OpenAI: add API key in Settings"));
}

TEST_F(StatusMenuTest, TheMicrophoneLineChoosesTheInputDevice)
{
    launch();
    recorder->sourceList = {{QStringLiteral("desk"), QStringLiteral("Desk Microphone")},
                            {QStringLiteral("usb"), QStringLiteral("USB Headset")}};
    tray().aboutToShow();
    QMenu* mics = tray().microphoneMenu();
    EXPECT_EQ(titles(mics),
              (QStringList{QStringLiteral("System default (Virtual Microphone)"), QStringLiteral("Desk Microphone"),
                           QStringLiteral("USB Headset")}));
    EXPECT_TRUE(mics->actions()[0]->isChecked());

    mics->actions()[2]->trigger();
    EXPECT_EQ(config().inputSource, QStringLiteral("usb"));
    tray().aboutToShow();
    EXPECT_EQ(tray().micMenuItem()->text(), QStringLiteral("Mic: USB Headset"));
    EXPECT_TRUE(tray().microphoneMenu()->actions()[2]->isChecked());
    EXPECT_FALSE(tray().microphoneMenu()->actions()[0]->isChecked());

    // Unplugged: the line names the default it falls back to.
    recorder->sourceList.removeLast();
    tray().aboutToShow();
    EXPECT_EQ(tray().micMenuItem()->text(), QStringLiteral("Mic: Virtual Microphone"));
    tray().microphoneMenu()->actions()[0]->trigger();
    EXPECT_EQ(config().inputSource, QString());
}

TEST_F(StatusMenuTest, TheHintLineFollowsKeyAndMode)
{
    EXPECT_EQ(TrayMenu::hintText(HotkeyChoice::rightCtrl, ActivationMode::hold),
              QStringLiteral("Hold Right Ctrl to dictate"));
    launch();
    setConfig([](Config& c) {
        c.hotkey = HotkeyChoice::fn;
        c.activationMode = ActivationMode::toggle;
    });
    EXPECT_EQ(tray().hintMenuItem()->text(),
              QStringLiteral("Press Fn (if your keyboard reports it) to start/stop dictating"));
    EXPECT_EQ(hotkey().bindings(), QList<KeyBinding>{KeyBinding::fromChoice(HotkeyChoice::fn, ActivationMode::toggle)});

    // A binding the earlier keys cannot say is named as it is.
    setConfig([](Config& c) { c.setBindings({*KeyBinding::parse(QStringLiteral("Ctrl+Space:hold"))}); });
    EXPECT_EQ(tray().hintMenuItem()->text(), QStringLiteral("Hold Ctrl+Space to dictate"));
    EXPECT_EQ(hotkey().bindings().first().keysText(), QStringLiteral("Ctrl+Space"));
}

TEST_F(StatusMenuTest, AKeyAnotherProgramHoldsIsToldInWords)
{
    platform.takenKeys = {QStringLiteral("Ctrl+Space")};
    Config c = Config::defaults();
    c.setBindings({*KeyBinding::parse("Ctrl+Space:hold"), *KeyBinding::parse("F13:toggle")});
    writeConfig(c);
    launch();
    ASSERT_TRUE(test::waitUntil([&] { return !alerts.empty(); }));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front().message, QStringLiteral("Ctrl+Space is already taken by another program"));
    EXPECT_EQ(hotkey().takenBindings(), QList<KeyBinding>{*KeyBinding::parse("Ctrl+Space:hold")});
}

TEST_F(StatusMenuTest, OpeningTheMenuReadsTheMicrophoneAndRebuildsHistory)
{
    launch();
    tray().aboutToShow();
    EXPECT_EQ(tray().micMenuItem()->text(), QStringLiteral("Mic: Virtual Microphone"));
    const QStringList empty{QStringLiteral("No dictations yet"), QStringLiteral("---"), QStringLiteral("History…")};
    EXPECT_EQ(titles(tray().historyMenu()), empty);
    EXPECT_FALSE(tray().historyMenu()->actions()[0]->isEnabled());

    recorder->deviceName = std::nullopt;
    const QString fifty(50, QLatin1Char('a'));
    const QString fiftyOne = QStringLiteral("b") + fifty;
    for (const QString& text : {fifty, fiftyOne}) {
        dictate();
        engine->requests.back().second({std::nullopt, text});
    }
    tray().aboutToShow();
    EXPECT_EQ(tray().micMenuItem()->text(), QStringLiteral("Mic: no input device"));
    EXPECT_EQ(titles(tray().historyMenu()),
              (QStringList{QStringLiteral("b") + QString(49, QLatin1Char('a')) + QStringLiteral("…"), fifty,
                           QStringLiteral("---"), QStringLiteral("Clear History"), QStringLiteral("History…")}));
    QAction* newest = tray().historyMenu()->actions()[0];
    EXPECT_EQ(newest->toolTip(), QStringLiteral("Click to copy the full text"));

    newest->trigger();
    EXPECT_EQ(platform.clipboard->text(), fiftyOne);
    EXPECT_EQ(pillText(), QStringLiteral("Copied ✓"));

    QList<QAction*> items = tray().historyMenu()->actions();
    items[items.size() - 2]->trigger();  // Clear History
    EXPECT_TRUE(historyTexts().isEmpty());
    tray().aboutToShow();
    EXPECT_EQ(titles(tray().historyMenu()), empty);

    // The last item opens the History window.
    tray().historyMenu()->actions().last()->trigger();
    QWidget* history = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("historyWindow"))
            history = widget;
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isVisible());
}

TEST_F(StatusMenuTest, HistoryTitlesCountUserPerceivedCharacters)
{
    const QString flag = QStringLiteral("🇩🇪");  // one character, four code units
    EXPECT_EQ(TrayMenu::historyTitle(flag.repeated(50)), flag.repeated(50));
    EXPECT_EQ(TrayMenu::historyTitle(flag.repeated(51)), flag.repeated(50) + QStringLiteral("…"));
    EXPECT_EQ(TrayMenu::historyTitle(QStringLiteral("two\nlines")), QStringLiteral("two\nlines"));
}

TEST_F(StatusMenuTest, ACopiedEntryHoldsOnlyText)
{
    launch();
    dictate();
    engine->requests.back().second({std::nullopt, QStringLiteral("copy\x1b[201~ me\x07")});
    tray().aboutToShow();
    tray().historyMenu()->actions()[0]->trigger();
    EXPECT_EQ(platform.clipboard->text(), QStringLiteral("copy[201~ me"));
}

TEST_F(StatusMenuTest, WithoutAClipboardAnEntrySaysItCannotBeCopied)
{
    launch();
    platform.clipboard->unavailableReason = QStringLiteral("no seat");
    dictate();
    const QString spoken = QStringLiteral("spoken <b>&</b> ") + QString(60, QLatin1Char('x'));
    engine->requests.back().second({std::nullopt, spoken});
    tray().aboutToShow();
    QAction* entry = tray().historyMenu()->actions()[0];
    // Its tooltip promises no copy: it shows the whole text, as it is.
    EXPECT_NE(entry->text(), spoken) << "the title is cut";
    EXPECT_FALSE(entry->toolTip().contains(QStringLiteral("copy"), Qt::CaseInsensitive));
    EXPECT_EQ(entry->toolTip(), QStringLiteral("<p>") + spoken.toHtmlEscaped() + QStringLiteral("</p>"));
    entry->trigger();
    EXPECT_TRUE(platform.clipboard->writes.isEmpty());
    EXPECT_EQ(pillText(), QStringLiteral("No clipboard ✗"));

    // With a clipboard back, the entry offers the copy again.
    platform.clipboard->unavailableReason.clear();
    tray().aboutToShow();
    EXPECT_EQ(tray().historyMenu()->actions()[0]->toolTip(), QStringLiteral("Click to copy the full text"));
}

TEST_F(StatusMenuTest, CopyingAnEntryWithoutTextDoesNothing)
{
    launch();
    QAction stray(QStringLiteral("stray"));
    platform.clipboard->writeElsewhere(ClipboardSnapshot::ofText(QStringLiteral("keep")));
    tray().copyHistoryItem(&stray);
    EXPECT_EQ(platform.clipboard->text(), QStringLiteral("keep"));
}

}  // namespace
}  // namespace sayvane::test
