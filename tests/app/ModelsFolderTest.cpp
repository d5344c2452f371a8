// A model put into the models folder while the configured one is missing is
// used, timed at its warm-up and named everywhere; a change of model switches
// the running engine, and a switch that fails brings the old model back.
#include "AppShellFixture.h"

#include "app/SelfCheck.h"
#include "models/GgmlModelBytes.h"
#include "models/ModelTimings.h"
#include "support/TestFiles.h"

#include <QStandardPaths>

using namespace std::chrono_literals;

namespace sayvane::test {
namespace {

using ModelsFolderTest = AppShellTest;

Config withServer(Config config)
{
    config.whisperServerPath = QStandardPaths::findExecutable(QStringLiteral("true"));
    return config;
}

TEST_F(ModelsFolderTest, AModelDroppedIntoTheFolderIsUsedTimedAndNamed)
{
    Config c = withServer(Config::defaults());
    c.modelPath = Config::modelsDir() + QStringLiteral("/ggml-large-v3-turbo.bin");  // never downloaded
    writeConfig(c);
    ASSERT_TRUE(writeFile(Config::modelsDir() + QStringLiteral("/half-copied.bin"), ggmlModelBytes().left(300)));
    launch();
    EXPECT_EQ(config().modelPath, c.modelPath);  // nothing whole there yet

    const QString dropped = Config::modelsDir() + QStringLiteral("/my-model.bin");
    ASSERT_TRUE(writeFile(dropped, ggmlModelBytes()));
    // Looked at once the folder has been left alone for a second.
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(100ms);
        return config().modelPath == dropped;
    }));
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("models: ")).last(),
              QStringLiteral("models: ~/.local/share/Sayvane/models/ggml-large-v3-turbo.bin is missing; using "
                             "~/.local/share/Sayvane/models/my-model.bin from the models folder"));
    // The engine takes it without a restart.
    clock.advance(1s);
    ASSERT_EQ(engine->loads.size(), 1u);
    EXPECT_EQ(engine->loads[0].first, dropped);
    engine->loads[0].second(std::nullopt);
    EXPECT_EQ(tray().statusMenuItem()->text(), QStringLiteral("Ready — my-model.bin"));

    emit engine->modelTimed(dropped, 420);
    EXPECT_EQ(ModelTimings::forModel(QStringLiteral("my-model.bin")), 420);

    const SelfCheck::Report check = SelfCheck::run(platform.services());
    EXPECT_TRUE(check.lines.contains(QStringLiteral("model: ~/.local/share/Sayvane/models/my-model.bin (present)")))
        << check.lines.join('\n').toStdString();
}

TEST_F(ModelsFolderTest, AFailedSwitchBringsTheOldModelBackAndSaysWhy)
{
    const QString before = Config::modelsDir() + QStringLiteral("/ggml-base.en.bin");
    const QString after = Config::modelsDir() + QStringLiteral("/ggml-small.en.bin");
    ASSERT_TRUE(writeFile(before, ggmlModelBytes()));
    ASSERT_TRUE(writeFile(after, ggmlModelBytes()));
    Config c = withServer(Config::defaults());
    c.modelPath = before;
    writeConfig(c);
    launch();
    clock.advance(2s);
    const int starts = engine->starts;

    // A switch that works: no restart.
    Config changed = config();
    changed.modelPath = after;
    store().setConfig(changed);
    clock.advance(1s);
    ASSERT_EQ(engine->loads.size(), 1u);
    engine->loads[0].second(std::nullopt);
    clock.advance(2s);
    EXPECT_EQ(engine->starts, starts);
    EXPECT_EQ(engine->stops, 0);
    EXPECT_TRUE(alerts.empty());

    // One that fails: the engine starts again with the model it had, and the user hears why.
    changed.modelPath = before;
    store().setConfig(changed);
    clock.advance(1s);
    ASSERT_EQ(engine->loads.size(), 2u);
    EXPECT_EQ(engine->loads[1].first, before);
    engine->loads[1].second(Error::sayvane(14, QStringLiteral("whisper-server could not load ggml-base.en.bin.")));
    EXPECT_EQ(config().modelPath, after);
    EXPECT_EQ(engine->stops, 1);
    EXPECT_EQ(engine->startedWith.last().modelPath, after);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Sayvane could not switch to ggml-base.en.bin"));
    EXPECT_EQ(alerts[0].informative,
              QStringLiteral("whisper-server could not load ggml-base.en.bin.\n"
                             "Dictation goes on with ggml-small.en.bin."));
    // Putting the old model back in the settings relaunches nothing more.
    clock.advance(2s);
    EXPECT_EQ(engine->stops, 1);
    EXPECT_EQ(engine->loads.size(), 2u);
}

TEST_F(ModelsFolderTest, AnEngineThatFallsBackToTheProcessorIsSaidInANotice)
{
    launch();
    emit engine->fellBackToCpu(QStringLiteral("it ended with status 1 while loading the model"));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("The graphics card could not run the speech engine"));
    EXPECT_EQ(alerts[0].informative,
              QStringLiteral("whisper-server runs on the processor instead, which is slower: it "
                             "ended with status 1 while loading the model."));
}

}  // namespace
}  // namespace sayvane::test
