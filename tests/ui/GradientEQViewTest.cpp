#include "ui/GradientEQView.h"

#include "core/ManualClock.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace std::chrono_literals;
using sayvane::GradientEQView;
using sayvane::ManualClock;

namespace {

struct LevelSteps {
    const char* name;
    std::vector<float> targets;  // one per tick
    double start;
    double expected;
};

// Drives the meter from a fixed smoothed level through a list of targets.
double runTicks(double start, const std::vector<float>& targets)
{
    ManualClock clock;
    GradientEQView view(nullptr, clock);
    // Reach `start` exactly: one tick from 0 towards 1 is 0.45, etc. Simpler:
    // feed the start level until the meter has settled on it.
    float target = float(start);
    view.setLevelSource([&] { return target; });
    for (int i = 0; i < 400 && std::abs(view.smoothedLevel() - start) > 1e-12; ++i)
        view.tick();
    EXPECT_NEAR(view.smoothedLevel(), start, 1e-9);
    for (float t : targets) {
        target = t;
        view.tick();
    }
    return view.smoothedLevel();
}

}  // namespace

TEST(GradientEQView, SmoothingAttacksFastAndReleasesSlowly)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const LevelSteps cases[] = {
        {"attack one tick", {1.0f}, 0.0, 0.45},
        {"attack two ticks", {1.0f, 1.0f}, 0.0, 0.6975},
        {"release one tick", {0.0f}, 1.0, 0.88},
        {"release two ticks", {0.0f, 0.0f}, 1.0, 0.7744},
        {"equal target keeps the level", {0.5f}, 0.5, 0.5},
        {"negative is zero", {-0.5f}, 1.0, 0.88},
        {"NaN is zero", {nan}, 1.0, 0.88},
        {"above one is one", {3.0f}, 0.0, 0.45},
        {"infinity is one", {std::numeric_limits<float>::infinity()}, 0.0, 0.45},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(runTicks(c.start, c.targets), c.expected, 1e-6) << c.name;
}

TEST(GradientEQView, WithoutASourceTheLevelDecaysByTwelvePercentPerTick)
{
    ManualClock clock;
    GradientEQView view(nullptr, clock);
    view.setLevelSource([] { return 1.0f; });
    for (int i = 0; i < 200; ++i)
        view.tick();
    view.setLevelSource({});
    double previous = view.smoothedLevel();
    for (int i = 0; i < 5; ++i) {
        view.tick();
        EXPECT_NEAR(view.smoothedLevel(), previous * 0.88, 1e-12);
        previous = view.smoothedLevel();
    }
}

TEST(GradientEQView, OneTimerAtThirtyHertzHoweverOftenItIsStarted)
{
    ManualClock clock;
    GradientEQView view(nullptr, clock);
    view.startAnimating();
    view.startAnimating();
    EXPECT_EQ(clock.activeTimerCount(), 1);
    EXPECT_TRUE(view.isAnimating());

    clock.advance(990ms);  // 30 ticks of 33 ms
    EXPECT_NEAR(view.phase(), 30 * 0.22, 1e-9);

    // Stopping keeps the phase and the level; starting again continues.
    view.setLevelSource([] { return 1.0f; });
    clock.advance(33ms);
    const double level = view.smoothedLevel();
    view.stopAnimating();
    EXPECT_FALSE(view.isAnimating());
    clock.advance(1000ms);
    EXPECT_NEAR(view.phase(), 31 * 0.22, 1e-9);
    EXPECT_EQ(view.smoothedLevel(), level);
    view.startAnimating();
    clock.advance(33ms);
    EXPECT_NEAR(view.phase(), 32 * 0.22, 1e-9);
}

TEST(GradientEQView, BarsArePlacedAtTheirPitchAndNeverLowerThanFivePoints)
{
    for (int i = 0; i < GradientEQView::kBarCount; ++i) {
        const QRectF bar = GradientEQView::barRect(i, 30.0, 0.0, 0.0);
        EXPECT_NEAR(bar.x(), i * 8.3, 1e-9);
        EXPECT_EQ(bar.width(), 4.0);
        EXPECT_NEAR(bar.center().y(), 15.0, 1e-9) << "centred vertically";
    }
    // Over a full sweep of the phase, the heights stay inside the ranges
    // that each level gives in the 30-point pill.
    struct Range {
        double level, low, high;
    };
    for (const Range r : {Range{0.0, 5.0, 5.4}, Range{1.0, 5.0, 30.0}, Range{0.3, 5.0, 12.8}, Range{0.06, 5.0, 6.9}}) {
        double lowest = 1e9, highest = 0;
        for (double phase = 0; phase < 60; phase += 0.01) {
            for (int i = 0; i < GradientEQView::kBarCount; ++i) {
                const double h = GradientEQView::barRect(i, 30.0, r.level, phase).height();
                lowest = std::min(lowest, h);
                highest = std::max(highest, h);
            }
        }
        EXPECT_NEAR(lowest, r.low, 1e-9) << r.level;
        EXPECT_LE(highest, r.high + 0.01) << r.level;
        EXPECT_GT(highest, r.high - 0.05) << r.level;
    }
    // A sine term of zero: bar 0 at phase 3*pi/2 still stands five points.
    EXPECT_EQ(GradientEQView::barRect(0, 30.0, 1.0, 3 * M_PI / 2).height(), 5.0);
}

TEST(GradientEQView, EachBarRunsFromVioletAtTheTopToCyanAtTheBottom)
{
    ManualClock clock;
    GradientEQView view(nullptr, clock);
    view.resize(62, 30);
    view.setAttribute(Qt::WA_TranslucentBackground);
    view.setLevelSource([] { return 1.0f; });
    for (int i = 0; i < 100; ++i)
        view.tick();
    const QImage image = view.grab().toImage();
    for (int i = 0; i < GradientEQView::kBarCount; ++i) {
        const QRectF bar = GradientEQView::barRect(i, 30.0, view.smoothedLevel(), view.phase());
        if (bar.height() < 16)
            continue;  // too short to sample far enough from the rounded ends
        const int x = int(bar.center().x());
        const QColor top = image.pixelColor(x, int(bar.top() + 2.5));
        const QColor bottom = image.pixelColor(x, int(bar.bottom() - 2.5));
        EXPECT_GT(top.red(), 100) << "bar " << i << " starts violet";
        EXPECT_LT(bottom.red(), 40) << "bar " << i << " ends cyan";
        EXPECT_GT(bottom.green(), 170) << "bar " << i;
        // Between the bars nothing is drawn.
        if (i + 1 < GradientEQView::kBarCount) {
            EXPECT_EQ(image.pixelColor(int(bar.right()) + 2, 15).alpha(), 0) << "gap after bar " << i;
        }
    }
}
