#include "app/HistoryStore.h"
#include "config/ConfigStore.h"
#include "core/ManualClock.h"
#include "core/Paths.h"
#include "support/LogLines.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace sayvane::test {
namespace {

int modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(bytes);
}

class HistoryStoreTest : public ::testing::Test {
protected:
    void SetUp() override { keep(true); }

    void keep(bool on, qint64 days = 30, qint64 entries = 5000)
    {
        Config config = store.config();
        config.keepHistory = on;
        config.historyMaxDays = days;
        config.historyMaxEntries = entries;
        ASSERT_TRUE(store.setConfig(config));
    }

    HistoryEntry entry(const QString& text)
    {
        HistoryEntry e;
        e.text = text;
        e.engineText = text + QStringLiteral(" um");
        e.application = QStringLiteral("gedit/Gedit");
        e.engine = QStringLiteral("local: ggml-base.en.bin");
        e.seconds = 2.5;
        return e;
    }

    QStringList texts()
    {
        QStringList all;
        for (const HistoryEntry& e : history.entries())
            all << e.text;
        return all;
    }

    ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC)};
    ConfigStore store;
    HistoryStore history{store, clock};
};

TEST_F(HistoryStoreTest, EachEntryIsOneLineWithItsFieldsInAnOwnerOnlyFile)
{
    EXPECT_EQ(history.file(), Paths::stateHome() + QStringLiteral("/Sayvane/history.jsonl"));
    history.record(entry(QStringLiteral("first")));
    clock.advance(90s);
    history.record(entry(QStringLiteral("second \"quoted\"\nline")));

    EXPECT_EQ(modeOf(history.file()), 0600);
    EXPECT_EQ(modeOf(QFileInfo(history.file()).absolutePath()), 0700);
    const QList<QByteArray> lines = contents(history.file()).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].isEmpty()) << "every line ends in a line feed";
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(first.value("text").toString(), QStringLiteral("first"));
    EXPECT_EQ(first.value("engineText").toString(), QStringLiteral("first um"));
    EXPECT_EQ(first.value("application").toString(), QStringLiteral("gedit/Gedit"));
    EXPECT_EQ(first.value("engine").toString(), QStringLiteral("local: ggml-base.en.bin"));
    EXPECT_EQ(first.value("seconds").toDouble(), 2.5);
    EXPECT_EQ(first.value("time").toString(), QStringLiteral("2026-03-01T09:00:00.000Z"));

    const QList<HistoryEntry> all = history.entries();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].text, QStringLiteral("second \"quoted\"\nline")) << "newest first, text whole";
    EXPECT_EQ(all[0].time, clock.now());
    EXPECT_NE(all[0].id, all[1].id);

    // Off: nothing more is written.
    keep(false);
    history.record(entry(QStringLiteral("third")));
    EXPECT_EQ(history.entries().size(), 2);
}

TEST_F(HistoryStoreTest, ALineACrashCutShortIsSkippedAndLoggedAndTheNextEntryStandsAlone)
{
    history.record(entry(QStringLiteral("whole")));
    append(history.file(), R"({"id":"x","time":"2026-03-01T09:00:00.000Z","text":"cut sh)");
    EXPECT_EQ(texts(), QStringList{QStringLiteral("whole")});
    EXPECT_TRUE(logMessages().contains(
        QStringLiteral("history: skipped line 2 of %1, which cannot be read").arg(history.file())));

    history.record(entry(QStringLiteral("after the crash")));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("after the crash"), QStringLiteral("whole")}));

    // Lines that are JSON but no entry, and blank lines, are skipped too.
    append(history.file(), "[1,2]\n{\"text\":\"no id or time\"}\n\n");
    EXPECT_EQ(texts().size(), 2);
    // Pruning writes the file again without them.
    history.prune();
    EXPECT_EQ(contents(history.file()).count('\n'), 2);
}

TEST_F(HistoryStoreTest, TheLimitsApplyAtStartAndDaily)
{
    keep(true, 2, 3);
    history.record(entry(QStringLiteral("three days ago")));
    clock.advance(24h);
    history.record(entry(QStringLiteral("two days ago")));
    clock.advance(24h);
    for (const char* text : {"a", "b", "c"})
        history.record(entry(QString::fromUtf8(text)));
    clock.advance(24h);
    EXPECT_EQ(texts().size(), 5) << "nothing goes between the checks";

    history.start();
    EXPECT_EQ(texts(), (QStringList{"c", "b", "a"})) << "the count limit keeps the newest";

    keep(true, 1, 100);
    history.record(entry(QStringLiteral("today")));
    clock.advance(24h);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("today")}) << "a day later, the one-day limit";
    EXPECT_TRUE(logMessages().contains(QStringLiteral("history: removed 3 entries beyond the limits")));
}

TEST_F(HistoryStoreTest, RemoveTakesOnlyTheGivenEntriesAndClearTakesTheFile)
{
    for (const char* text : {"keep", "drop", "also keep"})
        history.record(entry(QString::fromUtf8(text)));
    const QList<HistoryEntry> all = history.entries();
    history.remove({all[1].id});
    EXPECT_EQ(texts(), (QStringList{"also keep", "keep"}));
    EXPECT_EQ(modeOf(history.file()), 0600);
    EXPECT_TRUE(QDir(QFileInfo(history.file()).absolutePath()).entryList({"history*"}, QDir::Files)
                == QStringList{"history.jsonl"})
        << "no temporary file left";
    history.clear();
    EXPECT_FALSE(history.exists());
    EXPECT_TRUE(history.entries().isEmpty());
}

TEST_F(HistoryStoreTest, AFileThatIsALinkIsNeitherReadNorWrittenThrough)
{
    const QString elsewhere = TestHome::current()->path() + QStringLiteral("/elsewhere");
    append(elsewhere, "precious\n");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(history.file()).absolutePath()));
    ASSERT_TRUE(QFile::link(elsewhere, history.file()));

    history.record(entry(QStringLiteral("secret")));
    EXPECT_EQ(contents(elsewhere), QByteArray("precious\n"));
    EXPECT_TRUE(history.entries().isEmpty());
    EXPECT_TRUE(QFileInfo(history.file()).isSymLink());
}

}  // namespace
}  // namespace sayvane::test
