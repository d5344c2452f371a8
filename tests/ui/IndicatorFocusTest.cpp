// The pill on a real X display with a window manager: whatever it shows and
// however it is clicked, the keyboard focus stays in the text field of
// another process, and keys typed afterwards land there.
#include "support/PillParts.h"
#include "ui/RecordingIndicator.h"

#include "system/x11/X11PillPlacement.h"
#include "ui/IndicatorCancelButton.h"

#include "support/TestHome.h"
#include "support/x11/X11TestKit.h"
#include "system/Session.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using sayvane::RecordingIndicator;
using Mode = sayvane::RecordingIndicator::Mode;
using sayvane::test::waitUntil;

namespace {

class IndicatorFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sayvane::Session::detect().qtOnX11())
            GTEST_SKIP() << "needs an X display (run inside scripts/test-session.sh)";
        ASSERT_TRUE(m_desk.isOpen());

        m_probe.setProgram(sayvane::test::helperPath(QStringLiteral("sayvane-ui-focus-probe")));
        m_probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_probe, &QProcess::readyReadStandardOutput, [this] {
            while (m_probe.canReadLine())
                m_lines << QString::fromUtf8(m_probe.readLine()).trimmed();
        });
        m_probe.start();
        ASSERT_TRUE(m_probe.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([this] { return !probeWindowLine().isEmpty(); }, 10000))
            << "the probe's field never got the focus";
        m_probeWindow = probeWindowLine().section(QLatin1Char(' '), 1).toULong();
        ASSERT_TRUE(waitUntil([this] { return focusedTopLevel() == m_probeWindow; }, 5000));
    }

    void TearDown() override
    {
        if (m_probe.state() != QProcess::NotRunning) {
            m_probe.kill();
            m_probe.waitForFinished(3000);
        }
    }

    QString probeWindowLine() const
    {
        for (const QString& line : m_lines)
            if (line.startsWith(QLatin1String("ready ")))
                return line;
        return {};
    }

    // The probe's window when the X input focus is on it or inside it,
    // otherwise the focused window itself.
    unsigned long focusedTopLevel() { return m_desk.focusedWindowWithin(m_probeWindow); }
    bool isViewable(unsigned long window) { return m_desk.isViewable(window); }

    // Gives the event loop `ms` to let anything misbehave, then checks that
    // the probe still holds the focus.
    void expectFocusStaysWithProbe(const char* step, int ms = 300)
    {
        waitUntil([] { return false; }, ms);
        EXPECT_EQ(focusedTopLevel(), m_probeWindow) << step;
        EXPECT_FALSE(m_lines.contains(QStringLiteral("focus-out"))) << step;
        EXPECT_EQ(QGuiApplication::focusWindow(), nullptr) << step;
    }

    void click(QPoint global) { m_desk.click(global.x(), global.y()); }
    void type(const char* text) { m_desk.type(text); }

    // The pill as it is placed on an X display.
    sayvane::x11::X11PillPlacement m_placement;
    sayvane::test::FakeKeyboard m_desk;
    QProcess m_probe;
    QStringList m_lines;
    unsigned long m_probeWindow = 0;
};

}  // namespace

TEST_F(IndicatorFocusTest, ShowingAndClickingThePillLeavesTheFocusInAnotherApplication)
{
    RecordingIndicator pill(sayvane::Clock::system(), &m_placement);
    int cancels = 0;
    QObject::connect(&pill, &RecordingIndicator::cancelRequested, [&] { ++cancels; });

    pill.show(Mode::Listening, [] { return 0.5f; });
    ASSERT_TRUE(waitUntil([&] { return isViewable((unsigned long)sayvane::test::pill::panel()->winId()); }, 3000));
    expectFocusStaysWithProbe("listening");

    pill.show(Mode::Transcribing);
    expectFocusStaysWithProbe("transcribing");

    pill.showTransient(QStringLiteral("Copied"));
    expectFocusStaysWithProbe("transient");

    pill.show(Mode::Listening, [] { return 0.2f; });
    expectFocusStaysWithProbe("listening again");

    // A real click through the X server on the cancel button.
    const QWidget* button = sayvane::test::pill::cancelButton();
    click(button->mapToGlobal(button->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return cancels == 1; }, 3000)) << "the click never reached the button";
    expectFocusStaysWithProbe("after the cancel click");
    // A click elsewhere on the pill does nothing either.
    click(sayvane::test::pill::panel()->mapToGlobal(QPoint(160, 28)));
    expectFocusStaysWithProbe("after a click on the card");
    EXPECT_EQ(cancels, 1);

    pill.hide();
    type("abc");
    EXPECT_TRUE(waitUntil([&] { return m_lines.contains(QStringLiteral("text abc")); }, 3000))
        << "typed keys did not reach the probe's field: " << m_lines.join(QLatin1String(" | ")).toStdString();
}

TEST_F(IndicatorFocusTest, WithoutACompositorThePillIsMaskedToItsRoundedCard)
{
    ASSERT_FALSE(m_placement.compositing()) << "Xvfb runs no compositor";
    RecordingIndicator pill(sayvane::Clock::system(), &m_placement);
    pill.show(Mode::Transcribing);
    const QRegion mask = sayvane::test::pill::panel()->mask();
    EXPECT_FALSE(mask.isEmpty());
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));
    EXPECT_FALSE(mask.contains(QPoint(318, 54)));
    EXPECT_TRUE(mask.contains(QPoint(160, 0)));
    EXPECT_TRUE(mask.contains(QPoint(0, 28)));
    EXPECT_TRUE(mask.contains(QPoint(16, 16)));

    // Centred, 60 px above the bottom of the primary screen's available area.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = sayvane::test::pill::panel()->frameGeometry();
    EXPECT_EQ(frame.size(), QSize(320, 56));
    EXPECT_EQ(frame.x(), available.x() + (available.width() - 320) / 2);
    EXPECT_EQ(frame.y() + 56 + 60, available.y() + available.height());
    expectFocusStaysWithProbe("masked pill");
}

TEST_F(IndicatorFocusTest, TheCardWithTheWordsSoFarGrowsUpwardAndTheFieldKeepsTakingKeys)
{
    RecordingIndicator pill(sayvane::Clock::system(), &m_placement);
    pill.show(Mode::Listening, [] { return 0.5f; });
    QWidget* panel = sayvane::test::pill::panel();
    ASSERT_TRUE(waitUntil([&] { return isViewable((unsigned long)panel->winId()); }, 3000));
    const QRect pillFrame = panel->frameGeometry();
    const QPoint dotOnScreen = sayvane::test::pill::dot()->mapToGlobal(QPoint(0, 0));

    type("ab");
    pill.showWordsSoFar(QStringLiteral("The first piece of what was said"));
    auto* words = sayvane::test::pill::part<QLabel>("pillWords");
    ASSERT_NE(words, nullptr);
    EXPECT_TRUE(words->isVisible());
    EXPECT_EQ(words->text(), QStringLiteral("The first piece of what was said"));
    // Taller by the card, the pill's own row where it was.
    ASSERT_TRUE(
        waitUntil([&] { return panel->frameGeometry().height() == 56 + RecordingIndicator::kWordsCardHeight; }, 3000));
    EXPECT_EQ(panel->frameGeometry().bottom(), pillFrame.bottom());
    EXPECT_EQ(sayvane::test::pill::dot()->mapToGlobal(QPoint(0, 0)), dotOnScreen);
    EXPECT_TRUE(waitUntil([&] { return m_lines.contains(QStringLiteral("text ab")); }, 3000));
    expectFocusStaysWithProbe("card shown");

    // A long text: its newest words, in two lines at most.
    QString longText;
    for (int i = 1; i <= 80; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    pill.showWordsSoFar(longText);
    EXPECT_TRUE(words->text().endsWith(QStringLiteral("word80"))) << words->text().toStdString();
    EXPECT_TRUE(words->text().startsWith(QStringLiteral("\u2026")));
    EXPECT_LE(words->heightForWidth(words->width()), 2 * words->fontMetrics().lineSpacing() + 4);
    type("cd");
    EXPECT_TRUE(waitUntil([&] { return m_lines.contains(QStringLiteral("text abcd")); }, 3000))
        << "keys typed while the card shows did not reach the field";
    expectFocusStaysWithProbe("longer text");

    // At the release the pill shrinks back.
    pill.show(Mode::Transcribing);
    EXPECT_FALSE(words->isVisible());
    ASSERT_TRUE(waitUntil([&] { return panel->frameGeometry().height() == 56; }, 3000));
    EXPECT_EQ(panel->frameGeometry(), pillFrame);
    // Not while transcribing or showing a message.
    pill.showWordsSoFar(QStringLiteral("late words"));
    EXPECT_FALSE(words->isVisible());
    pill.hide();
    type("e");
    EXPECT_TRUE(waitUntil([&] { return m_lines.contains(QStringLiteral("text abcde")); }, 3000))
        << "typed keys did not reach the probe's field: " << m_lines.join(QLatin1String(" | ")).toStdString();
}
