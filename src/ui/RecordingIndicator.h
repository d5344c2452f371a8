#pragma once

#include "core/Clock.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

class QLabel;

namespace sayvane {

class GradientEQView;
class IndicatorCancelButton;
class IndicatorDot;
class IndicatorPanel;
class PillPlacement;

// The small floating pill that shows what a dictation is doing: "Listening…"
// with a pulsing red dot, a live level meter, an elapsed-time clock and a
// cancel button; "Transcribing…"; or a short message that hides itself after
// 1.4 seconds. It floats above other windows near the bottom centre of the
// primary screen and never takes the keyboard focus.
//
// Everything is called on the main thread. The window and its parts are
// built on the first show call and reused for the life of the indicator.
class RecordingIndicator : public QObject {
    Q_OBJECT

public:
    enum class Mode { Listening, Transcribing };
    using LevelSource = std::function<float()>;

    static const QColor& cardBackground();
    static const QColor& cardBorder();
    static const QColor& textPrimary();
    static const QColor& textMuted();
    static const QColor& recordRed();
    static const QColor& cyan();

    static constexpr int kBottomMargin = 60;
    static constexpr std::chrono::milliseconds kTransientDuration{1400};
    static constexpr std::chrono::milliseconds kClockInterval{500};
    static constexpr std::chrono::milliseconds kPulseHalfPeriod{900};
    static constexpr double kPulseLowOpacity = 0.45;
    static constexpr float kTranscribingLevel = 0.3f;
    static constexpr float kTransientLevel = 0.06f;
    // The card's height above the pill's row, for two lines of words.
    static constexpr int kWordsCardHeight = 48;

    // `placement` says how the pill can be put on this desktop (the
    // platform's; PillPlacement::standard() where none was chosen). Where it
    // cannot be shown, every call still updates the pill's contents.
    explicit RecordingIndicator(Clock& clock = Clock::system(), PillPlacement* placement = nullptr,
                                QObject* parent = nullptr);
    ~RecordingIndicator() override;

    // Shows the pill in `mode` and brings it to the front. While listening the
    // meter reads `levelSource` on every frame; it is kept (or cleared) also
    // in the other modes.
    void show(Mode mode, LevelSource levelSource = {});
    // Shows only `message` and the meter, and hides again 1.4 s later unless
    // another show, showTransient or hide comes first. The message has the
    // card's width beside the meter, in up to two lines (three in a smaller
    // font for the longest).
    void showTransient(const QString& message);
    // While transcribing: the text so far of an answer that streams, its end
    // in view. Does nothing in the other modes.
    void showTextSoFar(const QString& text);
    // While listening: the pill grows upward into a card with the last
    // line or two of `text`, the words transcribed so far. It shrinks back
    // with the next show, showTransient or hide. Does nothing in the other
    // modes.
    void showWordsSoFar(const QString& text);
    // Hides at once, stops the timers and voids any pending automatic hide.
    void hide();
    // Whether a second press of the dictation key ends the dictation: then
    // the listening pill says "Press again to stop" instead of "Listening…".
    // Read by the next show(Mode::Listening).
    void setPressAgainToStop(bool on) { m_pressAgainToStop = on; }

    // "%02d:%02d" of whole minutes (uncapped) and seconds.
    static QString clockText(qint64 elapsedMs);
    // The dot's opacity `elapsedMs` into its pulse: 1.0 -> 0.45 -> 1.0 every
    // 1.8 s, eased in and out.
    static double pulseOpacity(qint64 elapsedMs);
    // Where the pill goes on a screen with available area `available`:
    // centred, its bottom edge 60 px above the area's bottom edge.
    static QPoint positionFor(const QRect& available);

    // The window and its parts (objectName "pill", with "pillDot",
    // "pillMeter", "pillLabel", "pillClock" and "pillCancel" inside) are made
    // on the first show call.
    bool isDotPulsing() const;
    bool isClockRunning() const;

signals:
    // The user clicked the cancel button; hiding is the receiver's business.
    void cancelRequested();

private:
    void buildPanel();
    // Grows the pill into the card with the words, or shrinks it back.
    void setWordsCard(bool shown);
    void positionAndRaise();
    void setDotPulsing(bool pulsing);
    void restartClock();
    void stopClock();
    void updateClockLabel();

    Clock& m_clock;
    PillPlacement& m_placement;
    std::unique_ptr<IndicatorPanel> m_panel;
    IndicatorDot* m_dotView = nullptr;
    GradientEQView* m_eqView = nullptr;
    QLabel* m_label = nullptr;
    // The pill's own row (everything but the words), and the words above it.
    QWidget* m_row = nullptr;
    QLabel* m_words = nullptr;
    bool m_listening = false;
    QLabel* m_timerLabel = nullptr;
    IndicatorCancelButton* m_cancelButton = nullptr;
    LevelSource m_levelSource;
    QUuid m_transientToken;
    bool m_transcribing = false;
    bool m_pressAgainToStop = false;
    std::unique_ptr<Timer> m_clockTimer;
    qint64 m_clockStartedMs = 0;
    std::unique_ptr<Timer> m_pulseTimer;
    qint64 m_pulseStartedMs = 0;
};

}  // namespace sayvane
