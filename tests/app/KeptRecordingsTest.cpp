// Nothing said is lost between the key and the text: every recording sent
// for transcription is kept until its text is delivered, a failure offers
// Retry, and texts arrive in the order they were spoken.
#include "AppShellFixture.h"

#include "app/DeliveredRecordings.h"
#include "app/RecordingStore.h"
#include "audio/WavEncoder.h"
#include "core/Paths.h"
#include "core/PlatformTexts.h"

#include <QFileInfo>
#include <QLocale>
#include <QMenu>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <limits>

using namespace std::chrono_literals;

namespace sayvane::test {
namespace {

class KeptRecordingsTest : public AppShellTest {
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        writeConfig(Config::defaults());
    }

    QString folder() { return Paths::recordingsDir(); }
    QStringList keptFiles() { return QDir(folder()).entryList(QDir::Files); }
    int modeOf(const QString& name)
    {
        struct stat st {};
        const QByteArray path = QFile::encodeName(QDir(folder()).filePath(name));
        return ::stat(path.constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
    // The samples a kept file holds, as the recorder gave them (within the
    // 16-bit rounding of the file).
    bool holds(const QString& name, const std::vector<float>& samples)
    {
        QFile file(QDir(folder()).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const auto back = WavEncoder::samplesOf(file.readAll());
        if (!back || back->size() != samples.size())
            return false;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (std::fabs((*back)[i] - samples[i]) > 1.0f / 32767.0f)
                return false;
        }
        return true;
    }
    // Picks the action of the last alert that is labelled `label`.
    bool pick(const QString& label)
    {
        if (alerts.empty())
            return false;
        for (const Notice::Action& action : alerts.back().actions) {
            if (action.label == label) {
                action.run();
                return true;
            }
        }
        return false;
    }
    // An answer with text; a pasted text is read by the target, so that the
    // next one can go in.
    void answer(std::size_t request, const QString& text)
    {
        engine->requests.at(request).second({std::nullopt, text});
        platform.clipboard->readByTarget();
        clock.advance(TextInjector::kReadSettle);
    }
    void fail(std::size_t request, const Error& error) { engine->requests.at(request).second({error, {}}); }
};

TEST_F(KeptRecordingsTest, ARecordingIsKeptWhileInFlightAndGoesOnceItsTextIsIn)
{
    launch();
    recorder->samples = std::vector<float>(16000, 0.2f);
    recorder->samples[5] = -0.4f;
    dictate();
    ASSERT_EQ(engine->requests.size(), 1u);
    // Written before the request went out: one owner-only WAV of the samples.
    const QStringList kept = keptFiles();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(modeOf(kept[0]), 0600);
    EXPECT_TRUE(holds(kept[0], recorder->samples));
    EXPECT_TRUE(dictation().failedRecordings().isEmpty()) << "in flight is not failed";

    answer(0, QStringLiteral("kept until now"));
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("kept until now")});
    EXPECT_TRUE(keptFiles().isEmpty());

    // Copied to the clipboard counts as delivered; so does an empty answer.
    platform.input->focus.exists = false;
    dictate();
    answer(1, QStringLiteral("on the clipboard"));
    EXPECT_EQ(pillText(), QStringLiteral("No text field — copied to clipboard"));
    EXPECT_TRUE(keptFiles().isEmpty());
    dictate();
    answer(2, QString());
    EXPECT_TRUE(keptFiles().isEmpty());

    // Rejected recordings never reach the folder.
    recorder->samples.assign(16000, 0.0f);
    recorder->peak = 0.0f;
    dictate();
    recorder->samples.assign(16000, 0.01f);
    recorder->peak = 0.01f;
    dictate();
    EXPECT_EQ(engine->requests.size(), 3u);
    EXPECT_TRUE(keptFiles().isEmpty());
}

// With "Keep recordings for N days" a delivered recording moves to the
// delivered folder (owner-only) and is swept once it is older than N days,
// at launch and daily; a failed one is never swept, and at 0 days the
// delivered ones go.
TEST_F(KeptRecordingsTest, DeliveredRecordingsAreKeptForTheirDaysAndUndeliveredOnesAreNeverSwept)
{
    Config c = Config::defaults();
    c.keepRecordingsDays = 2;
    writeConfig(c);
    launch();
    const QDir delivered(DeliveredRecordings::defaultFolder());
    const auto deliveredFiles = [&] { return delivered.entryList(QDir::Files); };
    const auto modeIn = [](const QDir& dir, const QString& name) {
        struct stat st {};
        return ::stat(QFile::encodeName(dir.filePath(name)).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };

    dictate();
    answer(0, QStringLiteral("first"));
    EXPECT_TRUE(keptFiles().isEmpty()) << "no longer waiting for its text";
    ASSERT_EQ(deliveredFiles().size(), 1);
    EXPECT_EQ(modeIn(delivered, deliveredFiles()[0]), 0600);
    EXPECT_EQ(modeIn(QDir(folder()), QStringLiteral("delivered")), 0700);
    EXPECT_TRUE(dictation().failedRecordings().isEmpty()) << "a delivered recording is not offered for retry";

    clock.advance(std::chrono::hours(30));
    dictate();
    fail(1, Error::sayvane(10, QStringLiteral("Transcription engine is not ready.")));
    ASSERT_EQ(keptFiles().size(), 1);
    dictate();
    answer(2, QStringLiteral("second"));
    ASSERT_EQ(deliveredFiles().size(), 2);

    // The daily sweep at 48 h after the launch: the first is past two days.
    clock.advance(std::chrono::hours(19));
    EXPECT_EQ(deliveredFiles().size(), 2) << "neither is two days old yet";
    clock.advance(std::chrono::hours(29));
    EXPECT_EQ(deliveredFiles().size(), 1);
    EXPECT_EQ(keptFiles().size(), 1) << "the failed one waits for the user";

    // A relaunch sweeps too, ten days on.
    app.reset();
    clock.advance(std::chrono::hours(24 * 10));
    launch();
    EXPECT_TRUE(deliveredFiles().isEmpty());
    EXPECT_EQ(keptFiles().size(), 1);

    // Off again: a delivered recording goes at once, and those kept go.
    dictate();
    answer(0, QStringLiteral("third"));
    ASSERT_EQ(deliveredFiles().size(), 1);
    setConfig([](Config& config) { config.keepRecordingsDays = 0; });
    EXPECT_TRUE(deliveredFiles().isEmpty());
    dictate();
    answer(1, QStringLiteral("fourth"));
    EXPECT_TRUE(deliveredFiles().isEmpty());
    EXPECT_EQ(keptFiles().size(), 1);
}

// Whatever ends the request, the recording stays, the alert says what
// failed and offers Retry, and Retry delivers its text.
TEST_F(KeptRecordingsTest, EveryFailureKeepsTheRecordingAndRetryDeliversIt)
{
    struct Case {
        const char* name;
        TranscriptionProvider provider;
        Error error;
    };
    const Case cases[] = {
        {"the engine crashed during the recording", TranscriptionProvider::local,
         Error::sayvane(10, QStringLiteral("Transcription engine is not ready."))},
        {"a time-out", TranscriptionProvider::local,
         Error{QStringLiteral("QNetworkReply"), 5, QStringLiteral("The transcription took too long.")}},
        {"a remote error", TranscriptionProvider::groq,
         Error::sayvane(20, QStringLiteral("Groq request failed (HTTP 500)."))},
    };
    Config c = Config::defaults();
    c.apiKeys[QStringLiteral("groq")] = QStringLiteral("gsk");
    writeConfig(c);
    launch();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        setConfig([&](Config& config) { config.provider = k.provider; });
        engine->requests.clear();
        alerts.clear();
        platform.clipboard->writes.clear();
        recorder->samples = std::vector<float>(8000, 0.3f);
        dictate();
        ASSERT_EQ(engine->requests.size(), 1u);
        fail(0, k.error);

        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, QStringLiteral("Transcription failed"));
        EXPECT_EQ(alerts[0].informative, k.error.localizedDescription());
        ASSERT_EQ(alerts[0].actions.size(), 1);
        EXPECT_EQ(alerts[0].actions[0].label, QStringLiteral("Retry"));
        ASSERT_EQ(keptFiles().size(), 1);
        ASSERT_EQ(dictation().failedRecordings().size(), 1);

        ASSERT_TRUE(pick(QStringLiteral("Retry")));
        ASSERT_EQ(engine->requests.size(), 2u);
        EXPECT_EQ(engine->requests[1].first.size(), 8000u);
        EXPECT_NEAR(engine->requests[1].first[0], 0.3f, 1e-4f);
        EXPECT_EQ(pillText(), QStringLiteral("Transcribing…"));
        EXPECT_TRUE(dictation().failedRecordings().isEmpty()) << "being transcribed again";
        pick(QStringLiteral("Retry"));
        EXPECT_EQ(engine->requests.size(), 2u) << "no second request for the same recording";

        answer(1, QStringLiteral("delivered after all"));
        EXPECT_EQ(inserted(), QStringList{QStringLiteral("delivered after all")});
        EXPECT_TRUE(keptFiles().isEmpty());
    }
}

// A quit while transcribing leaves the recording; the next launch offers it
// in the menu, and retrying it from there delivers its text.
TEST_F(KeptRecordingsTest, ARecordingLeftByAQuitIsOfferedAtTheNextLaunch)
{
    launch();
    recorder->samples = std::vector<float>(24000, 0.3f);
    dictate();
    ASSERT_EQ(engine->requests.size(), 1u);
    const QStringList kept = keptFiles();
    ASSERT_EQ(kept.size(), 1);
    app.reset();  // quit with the request in flight
    ASSERT_EQ(QDir(Paths::recordingsDir()).entryList(QDir::Files), kept);
    // And a crash while writing another left its temporary file.
    QFile partial(QDir(Paths::recordingsDir()).filePath(kept[0] + QStringLiteral(".Xq3rT9")));
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    partial.close();

    clock.advance(1h);
    launch();
    EXPECT_TRUE(
        logLines().contains(QStringLiteral("dictation: 1 kept recording(s) from an earlier run, offered in the menu")));
    EXPECT_EQ(QDir(Paths::recordingsDir()).entryList(QDir::Files), kept) << "the partly written file is gone";
    const TrayView tray = this->tray();
    tray.aboutToShow();
    ASSERT_TRUE(tray.retryLastMenuItem()->isVisible());
    ASSERT_TRUE(tray.recordingsMenu()->menuAction()->isVisible());
    const QList<QAction*> entries = tray.recordingsMenu()->actions();
    ASSERT_EQ(entries.size(), 5);  // the recording, a separator, the space, the folder, Delete
    EXPECT_EQ(entries[0]->text(), QStringLiteral("12:00 — 1.5 s"));
    EXPECT_EQ(entries[3]->text(), QStringLiteral("Open Recordings Folder"));
    entries[3]->trigger();
    ASSERT_EQ(openedUrls.size(), 1);
    EXPECT_EQ(openedUrls[0], QUrl::fromLocalFile(Paths::recordingsDir()));

    tray.retryLastMenuItem()->trigger();
    ASSERT_EQ(engine->requests.size(), 1u);
    EXPECT_EQ(engine->requests[0].first.size(), 24000u);
    tray.aboutToShow();
    EXPECT_FALSE(tray.retryLastMenuItem()->isVisible()) << "not offered while in flight";
    answer(0, QStringLiteral("from before the quit"));
    EXPECT_EQ(inserted(), QStringList{QStringLiteral("from before the quit")});
    EXPECT_TRUE(keptFiles().isEmpty());
}

// A Retry, from the notice or the menu, of a recording that can no longer be
// read sends nothing, says so in a notice and no longer offers it.
TEST_F(KeptRecordingsTest, ARetryOfAnUnreadableRecordingSaysSoAndDropsIt)
{
    enum class From { notice, retryLast, failedRecordings };
    struct Case {
        const char* name;
        From from;
        std::function<void(const QString& path)> damage;
    };
    const Case cases[] = {
        {"gone, retried from the notice", From::notice, [](const QString& path) { QFile::remove(path); }},
        {"cut short, retried as the last recording", From::retryLast,
         [](const QString& path) { QFile::resize(path, QFileInfo(path).size() / 2); }},
        {"not a WAV, retried from Failed Recordings", From::failedRecordings,
         [](const QString& path) {
             QFile file(path);
             if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                 file.write("not a recording");
         }},
    };
    launch();
    const TrayView tray = this->tray();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        engine->requests.clear();
        alerts.clear();
        dictate();
        fail(0, Error::sayvane(10, QStringLiteral("not ready")));
        const QStringList kept = keptFiles();
        ASSERT_EQ(kept.size(), 1);
        tray.aboutToShow();
        ASSERT_TRUE(tray.retryLastMenuItem()->isVisible());
        k.damage(QDir(folder()).filePath(kept[0]));

        switch (k.from) {
        case From::notice:
            ASSERT_TRUE(pick(QStringLiteral("Retry")));
            break;
        case From::retryLast:
            tray.retryLastMenuItem()->trigger();
            break;
        case From::failedRecordings:
            tray.recordingsMenu()->actions().at(0)->trigger();
            break;
        }
        EXPECT_EQ(engine->requests.size(), 1u) << "nothing sent";
        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[1].message, QStringLiteral("That recording could not be read"));
        EXPECT_TRUE(alerts[1].actions.isEmpty());
        EXPECT_FALSE(pillVisible()) << "not shown transcribing";
        EXPECT_TRUE(logLines().contains(QStringLiteral("dictation: the kept recording ") + kept[0]
                                        + QStringLiteral(" cannot be read")));
        EXPECT_TRUE(keptFiles().isEmpty());
        EXPECT_TRUE(dictation().failedRecordings().isEmpty());
        tray.aboutToShow();
        EXPECT_FALSE(tray.retryLastMenuItem()->isVisible());
        EXPECT_FALSE(tray.recordingsMenu()->menuAction()->isVisible());
    }
}

TEST_F(KeptRecordingsTest, TheMenuListsTheLatestFailedRecordings)
{
    launch();
    for (int i = 1; i <= 7; ++i) {
        recorder->samples = std::vector<float>(std::size_t(16000 * i / 2), 0.3f);
        dictate();
        fail(engine->requests.size() - 1, Error::sayvane(10, QStringLiteral("not ready")));
        clock.advance(1min);
    }
    const TrayView tray = this->tray();
    tray.aboutToShow();
    const QList<QAction*> entries = tray.recordingsMenu()->actions();
    ASSERT_EQ(entries.size(), TrayMenu::kRecordingsListed + 4);
    // Newest first, each with its time and length.
    EXPECT_EQ(entries[0]->text(), QStringLiteral("12:06 — 3.5 s"));
    EXPECT_EQ(entries[4]->text(), QStringLiteral("12:02 — 1.5 s"));

    // An entry retries that recording.
    entries[4]->trigger();
    ASSERT_EQ(engine->requests.back().first.size(), 24000u);

    // Another day shows its date.
    RecordingStore::Entry entry{QString(), QDateTime(QDate(2026, 1, 1), QTime(9, 5)), 2.24};
    EXPECT_EQ(TrayMenu::recordingTitle(entry, entry.recordedAt.addSecs(3600)), QStringLiteral("09:05 — 2.2 s"));
    EXPECT_NE(TrayMenu::recordingTitle(entry, entry.recordedAt.addDays(1)), QStringLiteral("09:05 — 2.2 s"));
    EXPECT_TRUE(
        TrayMenu::recordingTitle(entry, entry.recordedAt.addDays(1)).endsWith(QStringLiteral(" 09:05 — 2.2 s")));
}

TEST_F(KeptRecordingsTest, TextsAreInsertedInTheOrderTheyWereSpoken)
{
    launch();
    dictate();
    dictate();
    dictate();
    ASSERT_EQ(engine->requests.size(), 3u);
    // The second answers first: it waits for the first.
    answer(1, QStringLiteral("second"));
    EXPECT_TRUE(inserted().isEmpty());
    EXPECT_EQ(pillText(), QStringLiteral("Transcribing…"));
    EXPECT_EQ(keptFiles().size(), 3) << "not delivered yet";
    answer(0, QStringLiteral("first"));
    EXPECT_EQ(inserted(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(historyTexts(), (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
    EXPECT_EQ(keptFiles().size(), 1);

    // A failed older one gives up its place: the newer text goes in at once.
    dictate();
    ASSERT_EQ(engine->requests.size(), 4u);
    answer(3, QStringLiteral("fourth"));
    EXPECT_EQ(inserted().size(), 2);
    fail(2, Error::sayvane(10, QStringLiteral("not ready")));
    EXPECT_EQ(inserted().last(), QStringLiteral("fourth"));
    EXPECT_EQ(keptFiles().size(), 1) << "the failed one stays for Retry";

    // Its retry takes a new place at the end.
    dictate();
    pick(QStringLiteral("Retry"));
    ASSERT_EQ(engine->requests.size(), 6u);
    answer(5, QStringLiteral("third, again"));
    EXPECT_EQ(inserted().last(), QStringLiteral("fourth")) << "waits for the fifth";
    answer(4, QStringLiteral("fifth"));
    EXPECT_EQ(inserted().mid(2),
              (QStringList{QStringLiteral("fourth"), QStringLiteral("fifth"), QStringLiteral("third, again")}));
    EXPECT_TRUE(keptFiles().isEmpty());
}

// No recording goes by itself while its text was never delivered: twelve
// failures in a row keep twelve, the menu shows the space they take, and
// only the user's Delete removes them (not one still being transcribed).
TEST_F(KeptRecordingsTest, TwelveFailuresKeepTwelveRecordingsUntilTheUserDeletesThem)
{
    launch();
    for (int i = 0; i < 12; ++i) {
        dictate();
        fail(engine->requests.size() - 1, Error::sayvane(10, QStringLiteral("not ready")));
        clock.advance(1s);
    }
    ASSERT_EQ(keptFiles().size(), 12);
    EXPECT_EQ(dictation().failedRecordings().size(), 12);
    EXPECT_TRUE(logLines().filter(QStringLiteral("dictation: removed")).isEmpty());
    qint64 bytes = 0;
    for (const QString& name : keptFiles())
        bytes += QFileInfo(QDir(folder()).filePath(name)).size();
    dictate();  // in flight
    ASSERT_EQ(keptFiles().size(), 13);

    const TrayView tray = this->tray();
    tray.aboutToShow();
    const QList<QAction*> entries = tray.recordingsMenu()->actions();
    ASSERT_EQ(entries.size(), TrayMenu::kRecordingsListed + 4);
    const QAction* space = entries[TrayMenu::kRecordingsListed + 1];
    EXPECT_FALSE(space->isEnabled());
    EXPECT_EQ(space->text(),
              QStringLiteral("12 recordings, %1 on disk")
                  .arg(QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat)));
    ASSERT_EQ(entries.last()->text(), QStringLiteral("Delete"));
    entries.last()->trigger();
    EXPECT_EQ(keptFiles().size(), 1) << "the one in flight stays";
    EXPECT_TRUE(dictation().failedRecordings().isEmpty());
    EXPECT_TRUE(logLines().contains(QStringLiteral("dictation: deleted 12 failed recording(s) as asked")));
    answer(engine->requests.size() - 1, QStringLiteral("delivered"));
    EXPECT_TRUE(keptFiles().isEmpty());
}

TEST_F(KeptRecordingsTest, LowFreeSpaceWhereTheRecordingsAreIsToldOnce)
{
    launch();
    // Any free space is below this mark.
    RecordingStore store(clock, folder(), std::numeric_limits<qint64>::max());
    dictation().keepRecordingsIn(&store);
    for (int i = 0; i < 2; ++i) {
        dictate();
        answer(engine->requests.size() - 1, QStringLiteral("said"));
    }
    const auto told = std::count_if(alerts.begin(), alerts.end(), [](const auto& alert) {
        return alert.message == QLatin1String("The disk is almost full");
    });
    EXPECT_EQ(told, 1);
    EXPECT_EQ(logLines().filter(QStringLiteral("free where the recordings are kept")).size(), 1);
    dictation().keepRecordingsIn(nullptr);
}

TEST_F(KeptRecordingsTest, TheTailAfterReleaseAndTheReadyMicrophoneFollowTheSettings)
{
    launch();
    EXPECT_EQ(recorder->keepReadyCalls, QList<bool>{false});
    setConfig([](Config& c) {
        c.keepMicrophoneReady = true;
        c.keepListeningSeconds = 0.25;
    });
    EXPECT_EQ(recorder->keepReadyCalls, (QList<bool>{false, true}));

    recorder->holdFinish = true;
    dictate();
    EXPECT_EQ(recorder->lastTail, 0.25);
    // Still listening while the tail runs: nothing sent yet, icon still red.
    EXPECT_TRUE(engine->requests.empty());
    EXPECT_EQ(pillText(), QStringLiteral("Listening…"));
    EXPECT_TRUE(tray().iconShowsRecording());
    EXPECT_FALSE(dictation().isDictating());
    recorder->releaseFinish();
    EXPECT_EQ(engine->requests.size(), 1u);
    EXPECT_EQ(pillText(), QStringLiteral("Transcribing…"));
    EXPECT_FALSE(tray().iconShowsRecording());

    // A press during the tail: that recording goes off first, then the new one runs.
    dictate();
    pressKey();
    EXPECT_EQ(engine->requests.size(), 2u);
    EXPECT_TRUE(dictation().isDictating());
    EXPECT_EQ(pillText(), QStringLiteral("Listening…"));
    EXPECT_TRUE(tray().iconShowsRecording());
    clock.advance(1s);
    releaseKey();

    // The pill's cancel during the tail discards the recording.
    dictation().cancel();
    EXPECT_FALSE(pillVisible());
    EXPECT_FALSE(recorder->heldFinish);
    EXPECT_EQ(engine->requests.size(), 2u);
    EXPECT_FALSE(tray().iconShowsRecording());

    // Values outside the choices are held to 0…1 s.
    setConfig([](Config& c) { c.keepListeningSeconds = 30; });
    dictate();
    EXPECT_EQ(recorder->lastTail, 1.0);
}

// "Keep listening after release" is part of the dictation: what cancels a
// hold cancels its tail too, and nothing is sent.
TEST_F(KeptRecordingsTest, EscapeWakeAndADeviceChangeCancelTheTail)
{
    launch();
    setConfig([](Config& c) { c.keepListeningSeconds = 0.5; });
    recorder->holdFinish = true;
    struct Case {
        const char* name;
        std::function<void()> cancel;
        QString said;
    };
    const Case cases[] = {
        {"Escape",
         [&] {
             feed(1, true);
             feed(1, false);
         },
         QStringLiteral("Cancelled")},
        {"a wake from sleep", [&] { platform.sleep->wake(); }, PlatformTexts::cancelledSleep()},
        {"a device change", [&] { recorder->onDeviceChanged(); }, QStringLiteral("Cancelled — microphone changed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dictate();
        ASSERT_TRUE(recorder->heldFinish) << "taking its tail";
        c.cancel();
        EXPECT_FALSE(recorder->heldFinish);
        EXPECT_EQ(pillText(), c.said);
        EXPECT_FALSE(tray().iconShowsRecording());
    }
    EXPECT_TRUE(engine->requests.empty());
    // Once the tail is over, Escape is off again.
    recorder->holdFinish = false;
    dictate();
    ASSERT_EQ(engine->requests.size(), 1u);
    feed(1, true);
    EXPECT_EQ(pillText(), QStringLiteral("Transcribing…"));
}

}  // namespace
}  // namespace sayvane::test
