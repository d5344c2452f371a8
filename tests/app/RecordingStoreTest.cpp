#include "app/RecordingStore.h"
#include "core/ManualClock.h"
#include "core/Paths.h"
#include "support/LogLines.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace sayvane::test {
namespace {

int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

std::vector<float> tone(std::size_t n, float level = 0.25f)
{
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = (i % 2 ? level : -level);
    return samples;
}

TEST(RecordingStoreTest, KeepsOwnerOnlyWavFilesInTheStateFolderUntilRemoved)
{
    ManualClock clock;
    RecordingStore store(clock);
    EXPECT_EQ(store.folder(), Paths::stateHome() + QStringLiteral("/Sayvane/recordings"));
    EXPECT_TRUE(store.entries().isEmpty());

    const std::optional<RecordingStore::Entry> kept = store.keep(tone(24000));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->seconds, 1.5);
    EXPECT_EQ(kept->recordedAt, clock.now());
    EXPECT_EQ(modeOf(store.folder()), 0700);
    EXPECT_EQ(modeOf(QDir(store.folder()).filePath(kept->id)), 0600);
    EXPECT_EQ(QDir(store.folder()).entryList(QDir::Files), QStringList{kept->id}) << "no temporary file left";

    const std::optional<std::vector<float>> back = store.load(kept->id);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 24000u);
    EXPECT_NEAR((*back)[1], 0.25f, 1e-4f);

    // Two in the same millisecond get names of their own; newest first.
    const auto second = store.keep(tone(1600));
    clock.advance(1500ms);
    const auto third = store.keep(tone(3200));
    ASSERT_TRUE(second && third);
    const QList<RecordingStore::Entry> all = store.entries();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].id, third->id);
    EXPECT_EQ(all[1].id, second->id);
    EXPECT_EQ(all[2].id, kept->id);
    EXPECT_EQ(all[1].seconds, 0.1);
    EXPECT_EQ(all[0].recordedAt, clock.now()) << "the time comes back from the name";

    // A store made later (the next launch) finds them.
    RecordingStore again(clock);
    EXPECT_EQ(again.entries().size(), 3);
    for (const RecordingStore::Entry& entry : all)
        again.remove(entry.id);
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_TRUE(QDir(store.folder()).entryList(QDir::Files).isEmpty());
}

TEST(RecordingStoreTest, NothingIsKeptOfEmptyOrSilentRecordings)
{
    ManualClock clock;
    RecordingStore store(clock);
    EXPECT_FALSE(store.keep({}).has_value());
    EXPECT_FALSE(store.keep(std::vector<float>(16000, 0.0f)).has_value());
    EXPECT_TRUE(store.entries().isEmpty());
}

TEST(RecordingStoreTest, FreeSpaceBelowTheMarkIsToldWithTheBytesLeft)
{
    ManualClock clock;
    // The folder need not exist yet: its parent is asked.
    RecordingStore roomy(clock, {}, 0);
    EXPECT_FALSE(roomy.lowFreeSpace().has_value());
    RecordingStore tight(clock, {}, std::numeric_limits<qint64>::max());
    const std::optional<qint64> free = tight.lowFreeSpace();
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0);
}

TEST(RecordingStoreTest, OnlyItsOwnFilesAreReadOrRemoved)
{
    ManualClock clock;
    RecordingStore store(clock);
    ASSERT_TRUE(store.keep(tone(1600)).has_value());
    // Something else in the folder, and a file beside it.
    const QString other = QDir(store.folder()).filePath(QStringLiteral("notes.txt"));
    const QString outside = QDir(store.folder()).filePath(QStringLiteral("../keep-me.wav"));
    for (const QString& path : {other, outside}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    EXPECT_EQ(store.entries().size(), 1);
    for (const QString& id : {QStringLiteral("notes.txt"), QStringLiteral("../keep-me.wav"),
                              QStringLiteral("recording-20260101-120000-000.wav/../../keep-me.wav")}) {
        EXPECT_FALSE(store.load(id).has_value()) << id.toStdString();
        store.remove(id);
    }
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(QFileInfo::exists(outside));

    // A damaged recording reads as nothing.
    const QString damaged = store.entries().first().id;
    QFile file(QDir(store.folder()).filePath(damaged));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("RIFF");
    file.close();
    EXPECT_FALSE(store.load(damaged).has_value());
}

// Whoever can put a link among the recordings must not get Retry to upload
// another file, or to read a device without end: links are removed (logged),
// never read, listed or written through, and only regular files count.
TEST(RecordingStoreTest, LinksAmongTheRecordingsAreRemovedAndNeverFollowed)
{
    ManualClock clock;
    RecordingStore store(clock);
    const std::optional<RecordingStore::Entry> kept = store.keep(tone(1600));
    ASSERT_TRUE(kept.has_value());
    const QDir folder(store.folder());
    const QString secret = folder.filePath(QStringLiteral("../secret.wav"));
    ASSERT_TRUE(QFile::copy(folder.filePath(kept->id), secret));
    const QByteArray secretBytes = readFile(secret);

    const QString toFile = QStringLiteral("recording-19990101-120000-000.wav");
    const QString toDevice = QStringLiteral("recording-19990101-120001-000.wav");
    const QString fifo = QStringLiteral("recording-19990101-120002-000.wav");
    ASSERT_TRUE(makeLink(secret, folder.filePath(toFile)));
    ASSERT_TRUE(makeLink(QStringLiteral("/dev/zero"), folder.filePath(toDevice)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(fifo)).constData(), 0600), 0);

    EXPECT_FALSE(store.load(toFile).has_value());
    EXPECT_FALSE(QFileInfo(folder.filePath(toFile)).isSymLink()) << "the link went";
    EXPECT_FALSE(store.load(fifo).has_value()) << "a FIFO is opened without blocking and refused";
    // Nor is a file larger than a day of sound read (sparse: it takes no room).
    const QString huge = QStringLiteral("recording-19990101-120003-000.wav");
    ASSERT_TRUE(writeFile(folder.filePath(huge), "RIFF", 0600));
    ASSERT_TRUE(QFile::resize(folder.filePath(huge), 3LL << 30));
    EXPECT_FALSE(store.load(huge).has_value());
    ASSERT_TRUE(QFile::remove(folder.filePath(huge)));
    const QList<RecordingStore::Entry> listed = store.entries();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().id, kept->id);
    EXPECT_FALSE(QFileInfo(folder.filePath(toDevice)).isSymLink());
    EXPECT_EQ(logMessages().filter(QStringLiteral("removed a symbolic link where a private file belongs")).size(), 2);

    // A link waiting at the very name the next recording gets, pointing to
    // where nothing is yet, is not written through.
    clock.advance(1s);
    const QString next =
        QStringLiteral("recording-") + clock.now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + ".wav";
    const QString planted = folder.filePath(QStringLiteral("../planted.wav"));
    ASSERT_TRUE(makeLink(planted, folder.filePath(next)));
    ASSERT_TRUE(store.keep(tone(3200)).has_value());
    EXPECT_FALSE(QFileInfo::exists(planted));
    EXPECT_EQ(readFile(secret), secretBytes);
}

// A crash while a recording was written leaves the write's temporary file,
// the recording's name and a random suffix: those go at launch, and nothing
// else in the folder.
TEST(RecordingStoreTest, PartlyWrittenRecordingsAreRemovedAndNothingElse)
{
    ManualClock clock;
    RecordingStore store(clock);
    const std::optional<RecordingStore::Entry> kept = store.keep(tone(1600));
    ASSERT_TRUE(kept.has_value());
    const QStringList partial = {QStringLiteral("recording-20260101-120000-000.wav.UyMvGT"),
                                 QStringLiteral("recording-20260101-120000-000-2.wav.a1B2c3")};
    const QStringList foreign = {
        QStringLiteral("notes.txt"),
        QStringLiteral("other.wav.UyMvGT"),
        QStringLiteral("recording-notatime-000.wav.UyMvGT"),
        QStringLiteral("recording-20260101-120000-000.wav.bak"),
        QStringLiteral("recording-20260101-120000-000.wav.UyMvGT7"),
        QStringLiteral("recording-20260101-120000-000.wav.Uy-vGT"),
        QStringLiteral("recording-20260101-120000-000.txt.UyMvGT"),
    };
    for (const QString& name : partial + foreign) {
        QFile file(QDir(store.folder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }

    EXPECT_EQ(store.removePartialWrites(), 2);
    QStringList left = QDir(store.folder()).entryList(QDir::Files);
    QStringList expected = foreign;
    expected << kept->id;
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(store.entries().size(), 1);
    EXPECT_EQ(logMessages().filter(QStringLiteral("partly written")),
              QStringList{QStringLiteral("dictation: removed 2 partly written recording(s) left by a crash")});

    // Nothing more to remove: nothing more is logged.
    EXPECT_EQ(store.removePartialWrites(), 0);
    EXPECT_EQ(logMessages().filter(QStringLiteral("partly written")).size(), 1);
}

}  // namespace
}  // namespace sayvane::test
