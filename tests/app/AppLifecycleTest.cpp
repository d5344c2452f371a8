#include "AppShellFixture.h"

#include "app/SignalBridge.h"
#include "support/TestHome.h"

#include <csignal>

using namespace std::chrono_literals;

namespace sayvane::test {
namespace {

using LifecycleTest = AppShellTest;

TEST_F(LifecycleTest, LaunchStartsTheEngineOnceAndTheFirstDebouncedKeyChangesNothing)
{
    launch();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->starts, 1);
    ASSERT_TRUE(runningEngineKey().has_value());
    EXPECT_EQ(*runningEngineKey(), AppDelegate::EngineKey::of(config()));
    clock.advance(1500ms);
    EXPECT_EQ(engine->starts, 1);
    EXPECT_EQ(engine->stops, 0);
    EXPECT_EQ(engineRelaunches(), 0);
    EXPECT_TRUE(logLines().contains(QStringLiteral("app: launched Sayvane 0.1.0")));
}

TEST_F(LifecycleTest, SettingsOutsideTheEngineKeyNeverRelaunchIt)
{
    launch();
    clock.advance(1500ms);
    setConfig([](Config& c) {
        c.language = QStringLiteral("de");
        c.customVocabulary = QStringLiteral("Sayvane");
        c.minHoldSeconds = 0.5;
        c.playSoundCues = true;
    });
    clock.advance(3s);
    EXPECT_EQ(engine->starts, 1);
    EXPECT_EQ(engine->stops, 0);
}

TEST_F(LifecycleTest, TwoModelPathsWithinASecondRelaunchOnceForTheLast)
{
    launch();
    clock.advance(1500ms);
    setConfig([](Config& c) { c.modelPath = QStringLiteral("/models/a.bin"); });
    clock.advance(500ms);
    setConfig([](Config& c) { c.modelPath = QStringLiteral("/models/b.bin"); });
    clock.advance(999ms);
    EXPECT_EQ(engineRelaunches(), 0) << "the second change restarts the wait";
    clock.advance(1ms);
    EXPECT_EQ(engineRelaunches(), 1);
    EXPECT_EQ(engine->stops, 1);
    EXPECT_EQ(engine->starts, 2);
    EXPECT_EQ(runningEngineKey()->modelPath, QStringLiteral("/models/b.bin"));
    clock.advance(5s);
    EXPECT_EQ(engineRelaunches(), 1);
}

TEST_F(LifecycleTest, APortChangedAndChangedBackRelaunchesNothing)
{
    launch();
    clock.advance(1500ms);
    setConfig([](Config& c) { c.serverPort = 9000; });
    clock.advance(400ms);
    setConfig([](Config& c) { c.serverPort = 8698; });
    clock.advance(3s);
    EXPECT_EQ(engineRelaunches(), 0);
    EXPECT_EQ(engine->stops, 0);
}

TEST_F(LifecycleTest, SwitchingToARemoteProviderStopsTheEngineASecondLater)
{
    launch();
    clock.advance(1500ms);
    setConfig([](Config& c) { c.provider = TranscriptionProvider::openai; });
    clock.advance(900ms);
    EXPECT_EQ(engine->current, EngineControl::State::ready);
    clock.advance(100ms);
    EXPECT_EQ(engine->current, EngineControl::State::stopped);
    EXPECT_EQ(engine->stops, 2) << "once by the observer, once more by startEngine";
    EXPECT_EQ(engine->starts, 1);
}

TEST_F(LifecycleTest, RestartEngineStopsAndStartsWithAnUnchangedConfiguration)
{
    launch();
    app->restartEngine();
    EXPECT_EQ(engine->stops, 1);
    EXPECT_EQ(engine->starts, 2);
    EXPECT_EQ(engine->current, EngineControl::State::ready);
}

TEST_F(LifecycleTest, TerminationStopsTheEngineAndTheKeyListenerOnce)
{
    launch();
    ASSERT_TRUE(hotkey().isListening());
    app->shutdown();
    EXPECT_EQ(engine->stops, 1);
    EXPECT_FALSE(hotkey().isListening());
    app->shutdown();
    EXPECT_EQ(engine->stops, 1);
}

TEST_F(LifecycleTest, TheEngineIsMadeOnlyWhenFirstUsed)
{
    app = std::make_unique<AppDelegate>(environment());
    EXPECT_FALSE((engine != nullptr));
    EXPECT_EQ(tray().statusItem(), nullptr) << "the constructor shows nothing";
    app->engine();
    EXPECT_TRUE((engine != nullptr));
}

TEST(SignalBridgeTest, EachSignalIsDeliveredOnTheEventLoop)
{
    int calls = 0;
    {
        SignalBridge bridge(SIGUSR1, [&] { ++calls; });
        ASSERT_TRUE(bridge.isActive());
        std::raise(SIGUSR1);
        EXPECT_EQ(calls, 0) << "never from inside the handler";
        EXPECT_TRUE(waitUntil([&] { return calls == 1; }, 2000));
        std::raise(SIGUSR1);
        std::raise(SIGUSR1);
        EXPECT_TRUE(waitUntil([&] { return calls == 3; }, 2000));
    }
    // Once the bridge is gone the signal is ignored rather than fatal.
    std::raise(SIGUSR1);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace sayvane::test
