#include "core/ManualClock.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace std::chrono_literals;
using sayvane::ManualClock;

TEST(ManualClock, FiresTimersInDueOrderWithNowAtTheirDueTime)
{
    ManualClock clock;
    std::vector<std::pair<char, qint64>> fired;
    auto a = clock.createTimer();
    auto b = clock.createTimer();
    a->setSingleShot(true);
    a->setCallback([&] { fired.emplace_back('a', clock.monotonicMs()); });
    b->setCallback([&] { fired.emplace_back('b', clock.monotonicMs()); });
    a->start(1500ms);
    b->start(1000ms);

    clock.advance(999ms);
    EXPECT_TRUE(fired.empty());
    clock.advance(2001ms);  // to 3000: b at 1000, a at 1500, b at 2000 and 3000

    const std::vector<std::pair<char, qint64>> expected{{'b', 1000}, {'a', 1500}, {'b', 2000}, {'b', 3000}};
    EXPECT_EQ(fired, expected);
    EXPECT_FALSE(a->isActive());
    EXPECT_TRUE(b->isActive());
    EXPECT_EQ(clock.monotonicMs(), 3000);
}

TEST(ManualClock, RestartPushesTheDueTimeBackAndCallbacksMayDestroyTheirTimer)
{
    ManualClock clock;
    int count = 0;
    auto debounce = clock.createTimer();
    debounce->setSingleShot(true);
    debounce->setCallback([&] { ++count; });
    debounce->start(1000ms);
    clock.advance(900ms);
    debounce->start(1000ms);  // a new change within the second
    clock.advance(900ms);
    EXPECT_EQ(count, 0);
    clock.advance(100ms);
    EXPECT_EQ(count, 1);

    std::unique_ptr<sayvane::Timer> selfDestroying = clock.createTimer();
    selfDestroying->setCallback([&] { selfDestroying.reset(); });
    selfDestroying->start(10ms);
    clock.advance(100ms);
    EXPECT_EQ(selfDestroying, nullptr);
}

TEST(ManualClock, SingleShotIsDroppedWithItsContext)
{
    ManualClock clock;
    int fired = 0;
    auto context = std::make_unique<QObject>();
    clock.singleShot(500ms, context.get(), [&] { ++fired; });
    QObject keeps;
    clock.singleShot(500ms, &keeps, [&] { fired += 10; });
    context.reset();
    clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 10);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(ManualClock, WallClockFollowsAdvanceAndCanBeSet)
{
    const QDateTime start(QDate(2026, 3, 1), QTime(8, 0));
    ManualClock clock(start);
    clock.advance(90s);
    EXPECT_EQ(clock.now(), start.addSecs(90));
    clock.setWallClock(start.addDays(-1));
    EXPECT_EQ(clock.now(), start.addDays(-1));
    EXPECT_EQ(clock.monotonicMs(), 90000);
}
