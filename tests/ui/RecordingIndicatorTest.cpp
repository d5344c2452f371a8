#include "ui/RecordingIndicator.h"
#include "support/PillParts.h"

#include "core/ManualClock.h"
#include "ui/GradientEQView.h"
#include "ui/IndicatorCancelButton.h"
#include "ui/IndicatorDot.h"

#include "support/TestHome.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using sayvane::GradientEQView;
using sayvane::ManualClock;
using sayvane::RecordingIndicator;
using Mode = sayvane::RecordingIndicator::Mode;

namespace {

class RecordingIndicatorTest : public ::testing::Test {
protected:
    ManualClock clock;
    std::unique_ptr<RecordingIndicator> pill = std::make_unique<RecordingIndicator>(clock);

    bool visible() const { return sayvane::test::pill::panel() && sayvane::test::pill::panel()->isVisible(); }
    QString labelText() const { return sayvane::test::pill::label()->text(); }
    QString clockText() const { return sayvane::test::pill::clock()->text(); }
    // Visibility inside the panel, whether or not the panel itself is shown.
    static bool shown(const QWidget* w) { return !w->isHidden(); }
};

void expectColor(const QColor& actual, const QColor& expected, int tolerance, const char* what)
{
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << what;
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << what;
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << what;
}

}  // namespace

TEST_F(RecordingIndicatorTest, AShowWithinTheTransientWindowKeepsThePillUp)
{
    pill->showTransient(QStringLiteral("Cancelled"));
    clock.advance(1000ms);
    pill->show(Mode::Listening, [] { return 0.5f; });
    clock.advance(400ms);  // the transient's automatic hide falls due here
    EXPECT_TRUE(visible());
    clock.advance(10s);
    EXPECT_TRUE(visible());
    EXPECT_EQ(labelText(), QStringLiteral("Listening\u2026"));
}

TEST_F(RecordingIndicatorTest, TwoTransientsOneSecondApartHideOnlyAfterTheSecond)
{
    pill->showTransient(QStringLiteral("Copied"));
    clock.advance(1000ms);
    pill->showTransient(QStringLiteral("Copied again"));
    clock.advance(1399ms);
    EXPECT_TRUE(visible());
    EXPECT_EQ(labelText(), QStringLiteral("Copied again"));
    clock.advance(1ms);
    EXPECT_FALSE(visible());
    EXPECT_FALSE(sayvane::test::pill::meter()->isAnimating());
}

TEST_F(RecordingIndicatorTest, HideVoidsThePendingAutomaticHide)
{
    pill->showTransient(QStringLiteral("Didn't hear anything"));
    clock.advance(500ms);
    pill->hide();
    EXPECT_FALSE(visible());
    pill->show(Mode::Transcribing);
    clock.advance(2s);  // past the first transient's due time
    EXPECT_TRUE(visible());
}

TEST_F(RecordingIndicatorTest, TheClockCountsWholeMinutesAndSecondsFromEachShow)
{
    pill->show(Mode::Listening, [] { return 0.1f; });
    EXPECT_EQ(clockText(), QStringLiteral("00:00"));
    clock.advance(59500ms);
    EXPECT_EQ(clockText(), QStringLiteral("00:59"));
    clock.advance(1500ms);
    EXPECT_EQ(clockText(), QStringLiteral("01:01"));

    // Switching to transcribing restarts it at 00:00.
    pill->show(Mode::Transcribing);
    EXPECT_EQ(clockText(), QStringLiteral("00:00"));
    clock.advance(999ms);
    EXPECT_EQ(clockText(), QStringLiteral("00:00"));
    clock.advance(1ms);
    EXPECT_EQ(clockText(), QStringLiteral("00:01"));

    struct Case {
        qint64 ms;
        const char* text;
    };
    for (const Case c : {Case{0, "00:00"}, Case{999, "00:00"}, Case{59500, "00:59"}, Case{61000, "01:01"},
                         Case{3599999, "59:59"}, Case{6000000, "100:00"}, Case{6061000, "101:01"}, Case{-5, "00:00"}})
        EXPECT_EQ(RecordingIndicator::clockText(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST_F(RecordingIndicatorTest, ListeningShowsTheFullPillAndReadsTheLiveLevel)
{
    float level = 0.0f;
    pill->show(Mode::Listening, [&] { return level; });
    EXPECT_TRUE(visible());
    EXPECT_EQ(labelText(), QStringLiteral("Listening\u2026"));
    EXPECT_TRUE(shown(sayvane::test::pill::dot()));
    EXPECT_TRUE(shown(sayvane::test::pill::clock()));
    EXPECT_TRUE(shown(sayvane::test::pill::cancelButton()));
    EXPECT_EQ(sayvane::test::pill::dot()->color(), RecordingIndicator::recordRed());
    EXPECT_TRUE(pill->isDotPulsing());
    EXPECT_TRUE(sayvane::test::pill::meter()->isAnimating());

    level = 1.0f;
    clock.advance(33ms);
    EXPECT_NEAR(sayvane::test::pill::meter()->smoothedLevel(), 0.45, 1e-6);

    // The dot breathes between full and 0.45 opacity every 0.9 s.
    clock.advance(900ms - 33ms);
    EXPECT_NEAR(sayvane::test::pill::dot()->opacity(), 0.45, 0.01);
    clock.advance(900ms);
    EXPECT_NEAR(sayvane::test::pill::dot()->opacity(), 1.0, 0.01);
}

TEST_F(RecordingIndicatorTest, TheDotPulseEasesBetweenFullAndLowOpacity)
{
    struct Case {
        qint64 ms;
        double opacity;
    };
    for (const Case c :
         {Case{0, 1.0}, Case{450, 0.725}, Case{900, 0.45}, Case{1350, 0.725}, Case{1800, 1.0}, Case{2700, 0.45}})
        EXPECT_NEAR(RecordingIndicator::pulseOpacity(c.ms), c.opacity, 1e-3) << c.ms;
    // Eased: slow near the ends, so a tenth of the way in it has moved less
    // than a tenth of the distance.
    EXPECT_GT(RecordingIndicator::pulseOpacity(90), 1.0 - 0.055);
}

TEST_F(RecordingIndicatorTest, TranscribingShowsASteadyCyanDotAndNoCancel)
{
    pill->show(Mode::Listening, [] { return 0.9f; });
    clock.advance(400ms);
    pill->show(Mode::Transcribing, [] { return 0.9f; });
    EXPECT_EQ(labelText(), QStringLiteral("Transcribing\u2026"));
    EXPECT_FALSE(shown(sayvane::test::pill::cancelButton()));
    EXPECT_EQ(sayvane::test::pill::dot()->color(), RecordingIndicator::cyan());
    EXPECT_FALSE(pill->isDotPulsing());
    EXPECT_EQ(sayvane::test::pill::dot()->opacity(), 1.0);
    // The meter shows 0.3, not the caller's level.
    for (int i = 0; i < 100; ++i)
        clock.advance(33ms);
    EXPECT_NEAR(sayvane::test::pill::meter()->smoothedLevel(), 0.3, 1e-4);
}

TEST_F(RecordingIndicatorTest, ATransientHidesTheDotClockAndCancelUntilTheNextShow)
{
    pill->show(Mode::Listening, [] { return 0.0f; });
    clock.advance(3s);
    EXPECT_EQ(clockText(), QStringLiteral("00:03"));
    pill->showTransient(QStringLiteral("Cancelled"));
    EXPECT_EQ(labelText(), QStringLiteral("Cancelled"));
    EXPECT_FALSE(shown(sayvane::test::pill::dot()));
    EXPECT_FALSE(shown(sayvane::test::pill::clock()));
    EXPECT_FALSE(shown(sayvane::test::pill::cancelButton()));
    EXPECT_FALSE(pill->isClockRunning());
    EXPECT_TRUE(sayvane::test::pill::meter()->isAnimating());
    for (int i = 0; i < 30; ++i)
        clock.advance(33ms);
    EXPECT_NEAR(sayvane::test::pill::meter()->smoothedLevel(), 0.06, 0.01);

    pill->show(Mode::Listening, [] { return 0.0f; });
    EXPECT_TRUE(shown(sayvane::test::pill::dot()));
    EXPECT_TRUE(shown(sayvane::test::pill::clock()));
    EXPECT_TRUE(shown(sayvane::test::pill::cancelButton()));
    EXPECT_EQ(clockText(), QStringLiteral("00:00"));
    EXPECT_TRUE(pill->isClockRunning());
    EXPECT_TRUE(pill->isDotPulsing());
}

TEST_F(RecordingIndicatorTest, AMessageAloneUsesTheCardAndIsNeverCutOff)
{
    const QString messages[] = {
        QStringLiteral("Cancelled"),
        QStringLiteral("Copied to clipboard \u2014 press Ctrl+V to paste"),
        QStringLiteral("No model yet \u2014 downloading (42 %)"),
        QStringLiteral("Port 8698 is in use by another program \u2014 choose another port in Settings"),
    };
    for (const QString& message : messages) {
        pill->show(Mode::Listening, [] { return 0.0f; });
        pill->showTransient(message);
        QLabel* label = sayvane::test::pill::label();
        const QRect frame = label->geometry();
        // Right of the meter and inside the card's rounded border.
        EXPECT_GE(frame.left(), 106) << message.toStdString();
        EXPECT_LE(frame.right(), 320 - 12) << message.toStdString();
        const QRect needed =
            QFontMetrics(label->font()).boundingRect(QRect(0, 0, frame.width(), 10000), Qt::TextWordWrap, message);
        EXPECT_LE(needed.width(), frame.width()) << message.toStdString();
        EXPECT_LE(needed.height(), frame.height()) << message.toStdString();
        EXPECT_GE(label->font().pixelSize(), 11) << message.toStdString();
    }
    // A short one keeps the usual size, and listening gets the usual frame back.
    pill->showTransient(QStringLiteral("Cancelled"));
    EXPECT_EQ(sayvane::test::pill::label()->font().pixelSize(), 14);
    pill->show(Mode::Transcribing);
    EXPECT_EQ(sayvane::test::pill::label()->geometry(), QRect(118, 18, 118, 20));
    EXPECT_EQ(sayvane::test::pill::label()->font().pixelSize(), 14);
    EXPECT_FALSE(sayvane::test::pill::label()->wordWrap());
}

TEST_F(RecordingIndicatorTest, WhereASecondPressStopsListeningSaysSoBesideTheMeter)
{
    pill->setPressAgainToStop(true);
    pill->show(Mode::Listening, [] { return 0.5f; });
    QLabel* label = sayvane::test::pill::label();
    EXPECT_EQ(labelText(), QStringLiteral("Press again to stop"));
    // Between the meter and the clock, whole.
    const QRect frame = label->geometry();
    EXPECT_GE(frame.left(), sayvane::test::pill::meter()->geometry().right());
    EXPECT_LT(frame.right(), sayvane::test::pill::clock()->geometry().left() + 8);
    const QRect needed =
        QFontMetrics(label->font()).boundingRect(QRect(0, 0, frame.width(), 10000), Qt::TextWordWrap, labelText());
    EXPECT_LE(needed.width(), frame.width());
    EXPECT_LE(needed.height(), frame.height());
    EXPECT_TRUE(shown(sayvane::test::pill::meter()));
    EXPECT_TRUE(shown(sayvane::test::pill::clock()));

    // Transcribing and messages are as ever; the meter stays beside them.
    pill->show(Mode::Transcribing);
    EXPECT_EQ(labelText(), QStringLiteral("Transcribing\u2026"));
    EXPECT_EQ(label->geometry(), QRect(118, 18, 118, 20));
    pill->showTransient(QStringLiteral("No model yet \u2014 downloading (42 %)"));
    EXPECT_TRUE(shown(sayvane::test::pill::meter()));
    EXPECT_TRUE(sayvane::test::pill::meter()->isAnimating());

    pill->setPressAgainToStop(false);
    pill->show(Mode::Listening, [] { return 0.5f; });
    EXPECT_EQ(labelText(), QStringLiteral("Listening\u2026"));
    EXPECT_EQ(label->geometry(), QRect(118, 18, 118, 20));
}

TEST_F(RecordingIndicatorTest, HideStopsEveryTimerAndTheMeterKeepsItsLevel)
{
    pill->show(Mode::Listening, [] { return 1.0f; });
    clock.advance(330ms);
    const double level = sayvane::test::pill::meter()->smoothedLevel();
    pill->hide();
    EXPECT_FALSE(visible());
    EXPECT_EQ(clock.activeTimerCount(), 0);
    EXPECT_EQ(sayvane::test::pill::meter()->smoothedLevel(), level);
    pill->hide();  // twice is harmless
    EXPECT_FALSE(visible());
}

TEST_F(RecordingIndicatorTest, TheCancelButtonOnlyCallsTheCallback)
{
    pill->show(Mode::Listening, [] { return 0.2f; });
    QTest::mouseClick(sayvane::test::pill::cancelButton(), Qt::LeftButton);  // no receiver: nothing happens
    EXPECT_TRUE(visible());

    int calls = 0;
    QObject::connect(pill.get(), &RecordingIndicator::cancelRequested, [&] { ++calls; });
    QTest::mouseClick(sayvane::test::pill::cancelButton(), Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(visible());
    EXPECT_EQ(labelText(), QStringLiteral("Listening\u2026"));
    EXPECT_TRUE(pill->isClockRunning());
}

TEST_F(RecordingIndicatorTest, ADestroyedPillLeavesNoTimerBehind)
{
    pill->showTransient(QStringLiteral("bye"));  // a pending automatic hide
    pill->show(Mode::Listening, [] { return 1.0f; });
    pill.reset();
    clock.advance(5s);  // no timer of the destroyed pill may fire
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(RecordingIndicatorTest, ThePillIsBuiltOnceAndSitsAboveTheBottomOfTheScreen)
{
    pill->show(Mode::Listening);
    QWidget* panel = sayvane::test::pill::panel();
    pill->showTransient(QStringLiteral("x"));
    pill->show(Mode::Transcribing);
    EXPECT_EQ(sayvane::test::pill::panel(), panel);

    EXPECT_EQ(panel->size(), QSize(320, 56));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = panel->geometry();
    EXPECT_EQ(frame.x() + frame.width() / 2, available.x() + available.width() / 2);
    EXPECT_EQ(available.y() + available.height() - (frame.y() + frame.height()), 60);

    // On a screen whose panel (dock) takes the bottom 48 px of a 1920 x 1080
    // display offset at x 1280.
    EXPECT_EQ(RecordingIndicator::positionFor(QRect(1280, 0, 1920, 1032)), QPoint(1280 + 960 - 160, 1032 - 60 - 56));

    // Subview frames, converted to a top-left origin.
    EXPECT_EQ(sayvane::test::pill::dot()->geometry(), QRect(20, 23, 10, 10));
    EXPECT_EQ(sayvane::test::pill::meter()->geometry(), QRect(44, 13, 62, 30));
    EXPECT_EQ(sayvane::test::pill::label()->geometry(), QRect(118, 18, 118, 20));
    EXPECT_EQ(sayvane::test::pill::clock()->geometry(), QRect(232, 19, 46, 18));
    EXPECT_EQ(sayvane::test::pill::cancelButton()->geometry(), QRect(286, 18, 20, 20));
    EXPECT_TRUE(sayvane::test::pill::clock()->alignment() & Qt::AlignRight);
    EXPECT_EQ(sayvane::test::pill::label()->font().pixelSize(), 14);
    EXPECT_EQ(sayvane::test::pill::label()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(sayvane::test::pill::clock()->font().pixelSize(), 13);
    EXPECT_EQ(sayvane::test::pill::clock()->font().weight(), QFont::Medium);
}

TEST_F(RecordingIndicatorTest, ThePillNeverTakesTheFocus)
{
    pill->show(Mode::Listening);
    const QWidget* panel = sayvane::test::pill::panel();
    const Qt::WindowFlags flags = panel->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    for (const QWidget* child : panel->findChildren<QWidget*>())
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->metaObject()->className();
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(RecordingIndicatorTest, TheCardIsDarkWithAFaintBorderAndRoundedCorners)
{
    pill->show(Mode::Listening);
    const QImage image = sayvane::test::pill::panel()->grab().toImage();
    ASSERT_EQ(image.size(), QSize(320, 56));
    expectColor(image.pixelColor(10, 28), RecordingIndicator::cardBackground(), 0, "background");
    // White at 8 % over the background on the top edge.
    const QColor border(qRound(11 + 0.08 * (255 - 11)), qRound(16 + 0.08 * (255 - 16)), qRound(32 + 0.08 * (255 - 32)));
    expectColor(image.pixelColor(160, 0), border, 2, "border");
    // Outside the 16-point corner radius nothing is drawn.
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(image.pixelColor(318, 54).alpha(), 0);
    // Dot: red while listening, at full opacity when it starts.
    expectColor(image.pixelColor(25, 28), RecordingIndicator::recordRed(), 1, "red dot");
    // The cancel glyph: white at 40 % over the card, with the cross cut out.
    expectColor(image.pixelColor(296, 23),
                QColor(qRound(11 + 0.4 * 244), qRound(16 + 0.4 * 239), qRound(32 + 0.4 * 223)), 3, "cancel circle");
    expectColor(image.pixelColor(296, 28), RecordingIndicator::cardBackground(), 3, "cut-out cross");

    pill->show(Mode::Transcribing);
    const QImage transcribing = sayvane::test::pill::panel()->grab().toImage();
    expectColor(transcribing.pixelColor(25, 28), RecordingIndicator::cyan(), 1, "cyan dot");
    expectColor(transcribing.pixelColor(296, 23), RecordingIndicator::cardBackground(), 0, "no cancel button");
}

TEST_F(RecordingIndicatorTest, ColoursAreTheDocumentedConstants)
{
    EXPECT_EQ(RecordingIndicator::cardBackground(), QColor(11, 16, 32));
    EXPECT_EQ(RecordingIndicator::cardBorder().rgba(), qRgba(255, 255, 255, qRound(0.08 * 255)));
    EXPECT_EQ(RecordingIndicator::textPrimary(), QColor(Qt::white));
    EXPECT_EQ(RecordingIndicator::textMuted(), QColor(170, 178, 207));
    EXPECT_EQ(RecordingIndicator::recordRed(), QColor(239, 68, 68));
    EXPECT_EQ(RecordingIndicator::cyan(), QColor(0, 212, 224));
    pill->show(Mode::Listening);
    EXPECT_EQ(sayvane::test::pill::label()->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(sayvane::test::pill::clock()->palette().color(QPalette::WindowText), QColor(170, 178, 207));
}
