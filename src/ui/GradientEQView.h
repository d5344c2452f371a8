#pragma once

#include "core/Clock.h"

#include <QRectF>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace sayvane {

// The small animated level meter of the recording pill: eight thin rounded
// bars, each filled with a violet-to-cyan gradient, that follow their own
// sine waves and rise with a smoothed input level read 30 times a second.
class GradientEQView : public QWidget {
    Q_OBJECT

public:
    using LevelSource = std::function<float()>;

    static constexpr int kBarCount = 8;
    static constexpr double kBarPitch = 8.3;
    static constexpr double kBarWidth = 4.0;
    static constexpr double kBarRadius = 2.0;
    static constexpr double kMinBarHeight = 5.0;
    static constexpr double kPhaseStep = 0.22;
    static constexpr double kAttack = 0.45;
    static constexpr double kRelease = 0.12;
    static constexpr std::chrono::milliseconds kTickInterval{33};  // 1/30 s

    static constexpr std::array<double, kBarCount> kPhaseOffsets{0.0, 2.1, 4.3, 1.2, 3.4, 5.1, 2.8, 0.7};
    static constexpr std::array<double, kBarCount> kSpeeds{1.0, 1.25, 0.85, 1.4, 1.1, 0.95, 1.3, 1.05};

    explicit GradientEQView(QWidget* parent = nullptr, Clock& clock = Clock::system());
    ~GradientEQView() override;

    // The level to display, nominally 0...1; replaceable at any time.
    void setLevelSource(LevelSource source) { m_levelSource = std::move(source); }

    // Starts the 30 Hz animation unless it already runs.
    void startAnimating();
    // Stops the animation; the smoothed level and the phase are kept, so the
    // next start continues from where the meter stopped.
    void stopAnimating();
    bool isAnimating() const;

    // One animation step: read and clamp the level, smooth it, advance the
    // phase and schedule a repaint.
    void tick();

    double smoothedLevel() const { return m_smoothedLevel; }
    double phase() const { return m_phase; }

    // The rectangle of bar `index` for a view of height `height`, in widget
    // coordinates (top-left origin; the bars are centred vertically).
    static QRectF barRect(int index, double height, double smoothedLevel, double phase);

    // A level as the meter uses it: negative and NaN become 0, above 1 becomes 1.
    static double clampLevel(double level);
    // The smoothing step: fast attack, slow release.
    static double smoothed(double current, double target);

    QSize sizeHint() const override { return {62, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Clock& m_clock;
    LevelSource m_levelSource;
    double m_phase = 0.0;
    double m_smoothedLevel = 0.0;
    std::unique_ptr<Timer> m_timer;
};

}  // namespace sayvane
