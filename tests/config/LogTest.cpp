#include "config/Log.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#define ASSERT_WRITE(...) ASSERT_TRUE(sayvane::test::writeFile(__VA_ARGS__))

#include <thread>
#include <vector>

using namespace sayvane;

namespace {

QString livePath() { return Log::dir() + "/sayvane.log"; }
QString oldPath() { return Log::dir() + "/sayvane.log.1"; }

const QRegularExpression kLine(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)$)");

}  // namespace

TEST(Log, FirstLineCreatesTheFolderAndFile)
{
    ASSERT_FALSE(QFileInfo::exists(Log::dir()));
    Log::log("app: hello ✓");
    Log::log("");
    Log::flush();
    const QList<QByteArray> lines = test::readFile(livePath()).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].isEmpty());  // ends in a line feed
    EXPECT_EQ(kLine.match(QString::fromUtf8(lines[0])).captured(1), "app: hello ✓");
    EXPECT_EQ(lines[1].size(), 20);  // "yyyy-MM-dd HH:mm:ss" and one space
    EXPECT_TRUE(lines[1].endsWith(' '));
}

TEST(Log, RotatesOnlyPastOneMillionBytes)
{
    const QByteArray exactly(1'000'000, 'x');
    ASSERT_WRITE(livePath(), exactly);
    Log::log("first");
    Log::flush();
    EXPECT_FALSE(QFileInfo::exists(oldPath()));
    EXPECT_TRUE(test::readFile(livePath()).startsWith(exactly));

    ASSERT_WRITE(livePath(), QByteArray(1'000'001, 'y'));
    ASSERT_WRITE(oldPath(), "an older generation");
    Log::log("second");
    Log::flush();
    EXPECT_EQ(test::readFile(oldPath()), QByteArray(1'000'001, 'y'));
    const QByteArray live = test::readFile(livePath());
    EXPECT_EQ(live.count('\n'), 1);
    EXPECT_TRUE(live.endsWith(" second\n"));
}

TEST(Log, ManyThreadsAtOnceGiveWholeLinesInPerThreadOrder)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                Log::log(QStringLiteral("test: thread %1 line %2 %3").arg(t).arg(i).arg(QString(40, 'z')));
        });
    }
    for (auto& thread : threads)
        thread.join();
    Log::flush();

    const QList<QByteArray> lines = test::readFile(livePath()).split('\n');
    ASSERT_EQ(lines.size(), kThreads * kLines + 1);
    const QRegularExpression body(R"(^test: thread (\d) line (\d+) z{40}$)");
    int next[kThreads] = {};
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const auto m = body.match(kLine.match(QString::fromUtf8(lines[i])).captured(1));
        ASSERT_TRUE(m.hasMatch()) << lines[i].constData();
        const int t = m.captured(1).toInt();
        EXPECT_EQ(m.captured(2).toInt(), next[t]++);
    }
}
