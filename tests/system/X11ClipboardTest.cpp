// The X11 clipboard backend against plain X clients on the shared display:
// what another program reads from us is byte for byte what we were given
// (large data in INCR chunks included), a read of our text is told apart
// from a look at the list of formats, and an owner that never answers
// costs a few hundred milliseconds without ever stopping the main loop.
#include "system/x11/X11Clipboard.h"

#include "core/ManualClock.h"
#include "support/LogLines.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"
#include "support/x11/X11TestKit.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

using Selection = Clipboard::Selection;

ClipboardSnapshot snapshotOf(Clipboard& clipboard, Selection selection = Selection::clipboard)
{
    std::optional<ClipboardSnapshot> taken;
    clipboard.snapshot(selection, [&](ClipboardSnapshot now) { taken = std::move(now); });
    waitUntil([&] { return taken.has_value(); }, 5000);
    return taken.value_or(ClipboardSnapshot());
}

QByteArray dataOf(const SelectionData& formats, const QByteArray& target)
{
    for (const auto& [name, data] : formats)
        if (name == target)
            return data;
    return {};
}

QByteArray binary(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

class X11ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FakeKeyboard().isOpen()) << "needs the X display of scripts/test-session.sh"; }
    x11::X11Clipboard clipboard;
};

TEST_F(X11ClipboardTest, AnotherProgramsFormatsComeBackByteForByteWithTheirTypes)
{
    // Text, HTML, an image with every byte value, and data too large for one
    // request (sent in INCR chunks both ways).
    const SelectionData offered = {{"UTF8_STRING", "earlier wörds"},
                                   {"text/html", "<b>earlier</b>"},
                                   {"image/png", binary(4096)},
                                   {"application/x-large", binary(3 * 1024 * 1024 + 17)}};
    SelectionOwner owner;
    ASSERT_TRUE(owner.own(offered));
    const ClipboardSnapshot earlier = snapshotOf(clipboard);
    EXPECT_TRUE(earlier.isComplete());
    EXPECT_EQ(earlier.text(), QStringLiteral("earlier wörds"));

    clipboard.setText(QStringLiteral("dictated"));
    clipboard.restore(earlier);
    owner.stop();
    EXPECT_EQ(readSelection(), offered);

    // And read by another backend instance, as any owner would be.
    x11::X11Clipboard other;
    EXPECT_EQ(snapshotOf(other), earlier);
}

TEST_F(X11ClipboardTest, ATargetReadingTheTextIsReportedALookAtTheFormatsIsNot)
{
    for (Selection selection : {Selection::clipboard, Selection::primary}) {
        SCOPED_TRACE(selection == Selection::primary ? "PRIMARY" : "CLIPBOARD");
        const bool primary = selection == Selection::primary;
        int reads = 0;
        clipboard.setText(QStringLiteral("ours"), selection, [&] { ++reads; });
        EXPECT_TRUE(readTargets(primary).contains("UTF8_STRING"));
        waitUntil([] { return false; }, 200);
        EXPECT_EQ(reads, 0);
        const SelectionData seen = readSelection(primary);
        EXPECT_EQ(dataOf(seen, "UTF8_STRING"), QByteArray("ours"));
        EXPECT_EQ(dataOf(seen, "STRING"), QByteArray("ours"));
        EXPECT_TRUE(waitUntil([&] { return reads > 0; }, 3000));

        // A newer offer's reads are not the old offer's.
        int oldReads = 0;
        clipboard.setText(QStringLiteral("first"), selection, [&] { ++oldReads; });
        clipboard.setText(QStringLiteral("second"), selection);
        readSelection(primary);
        waitUntil([] { return false; }, 200);
        EXPECT_EQ(oldReads, 0);
    }
}

// Under XWayland the compositor takes a new owner's selection over once it
// has the list of targets: the text counts as confirmed then, or not after
// the limit; on a plain X server at once.
TEST_F(X11ClipboardTest, BridgedOurTextIsConfirmedWhenItsTargetsAreAskedForOrNotAfterTheLimit)
{
    ManualClock clock;
    x11::X11Clipboard bridged(QByteArray(), true, clock);
    std::optional<bool> confirmed;
    const auto wait = [&](const Clipboard::Mark& mark) {
        confirmed.reset();
        bridged.whenConfirmed(mark, Selection::clipboard, [&](bool yes) { confirmed = yes; });
    };

    wait(bridged.setText(QStringLiteral("ours")));
    waitUntil([] { return false; }, 100);
    EXPECT_FALSE(confirmed.has_value());
    EXPECT_TRUE(readTargets().contains("UTF8_STRING"));
    ASSERT_TRUE(waitUntil([&] { return confirmed.has_value(); }, 3000));
    EXPECT_TRUE(*confirmed);
    // Asked again for the same text: already confirmed.
    const Clipboard::Mark mark = bridged.setText(QStringLiteral("again"));
    readTargets();
    waitUntil([] { return false; }, 200);
    wait(mark);
    EXPECT_EQ(confirmed, std::optional<bool>(true));

    // Nobody asks: not confirmed, at the limit.
    wait(bridged.setText(QStringLiteral("unseen")));
    clock.advance(Clipboard::kConfirmLimit - std::chrono::milliseconds(1));
    EXPECT_FALSE(confirmed.has_value());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(confirmed, std::optional<bool>(false));

    // A wait for a text replaced meanwhile ends unconfirmed.
    wait(bridged.setText(QStringLiteral("first")));
    bridged.setText(QStringLiteral("second"));
    EXPECT_EQ(confirmed, std::optional<bool>(false));

    std::optional<bool> plain;
    clipboard.whenConfirmed(clipboard.setText(QStringLiteral("plain")), Selection::clipboard,
                            [&](bool yes) { plain = yes; });
    EXPECT_EQ(plain, std::optional<bool>(true));
}

TEST_F(X11ClipboardTest, AnOwnerThatNeverAnswersIsSkippedWithinTheBudgetAndTheLoopRuns)
{
    SelectionOwner silent;
    ASSERT_TRUE(silent.own({{"UTF8_STRING", "never sent"}, {"text/html", "<i>never</i>"}}, false, true));

    // The main loop's longest pause while the snapshot is taken.
    QElapsedTimer sinceTick;
    qint64 longestPause = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestPause = std::max(longestPause, sinceTick.restart()); });
    sinceTick.start();
    ticker.start();

    QElapsedTimer took;
    took.start();
    const ClipboardSnapshot snapshot = snapshotOf(clipboard);
    const qint64 elapsed = took.elapsed();
    EXPECT_TRUE(snapshot.isEmpty());
    EXPECT_EQ(snapshot.unread(), (QStringList{"UTF8_STRING", "text/html"}));
    EXPECT_GE(elapsed, x11::X11Clipboard::kSnapshotBudget.count() - 20);
    EXPECT_LT(elapsed, x11::X11Clipboard::kSnapshotBudget.count() + 300);
    EXPECT_LT(longestPause, 100);
    EXPECT_EQ(logMessages()
                  .filter(QStringLiteral("insert: the CLIPBOARD owner did not answer in time — skipped "
                                         "UTF8_STRING, text/html"))
                  .size(),
              1)
        << logMessages().join('\n').toStdString();
}

}  // namespace
}  // namespace sayvane::test
