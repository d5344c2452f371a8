// The release-to-text times in the log, and how --check reads them back.
#include "app/WaitTimes.h"

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

using Entry = WaitTimes::Entry;

TEST(WaitTimes, LogLinesReadBackAndOnlyTheLastOnesAreShown)
{
    const QList<Entry> written{{812, 790}, {300, std::nullopt}, {95, 120}, {2400, 2100}};
    QString log = QStringLiteral("2026-12-19 10:00:00 engine: Ready\n");
    for (const Entry& e : written)
        log += QStringLiteral("2026-12-19 10:00:01 ") + WaitTimes::logLine(e) + QLatin1Char('\n');
    log += QStringLiteral("2026-12-19 10:00:02 dictation: 1.0s audio → 5 chars in 0.8s\n");

    EXPECT_EQ(WaitTimes::logLine(written[0]), "waited: release to text 812 ms (engine 790 ms, Sayvane 22 ms)");
    // An engine time above the whole (clocks apart) leaves Sayvane's part at 0.
    EXPECT_EQ(WaitTimes::logLine(written[2]), "waited: release to text 95 ms (engine 120 ms, Sayvane 0 ms)");
    EXPECT_EQ(WaitTimes::fromLog(log, 10), written);
    EXPECT_EQ(WaitTimes::fromLog(log, 2), written.mid(2));
    EXPECT_TRUE(WaitTimes::fromLog(QStringLiteral("waited: release to text soon\n"), 5).isEmpty());

    EXPECT_EQ(WaitTimes::checkLine(written.mid(0, 2)),
              "waited: release to text, last 2 dictation(s): 812 ms (engine 790 ms, Sayvane 22 ms); 300 ms");
    EXPECT_EQ(WaitTimes::checkLine({}), "waited: no dictation logged yet");
}

}  // namespace
}  // namespace sayvane::test
