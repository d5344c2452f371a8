#include "config/ConfigStore.h"
#include "config/ConfigFile.h"
#include "config/Log.h"
#include "core/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>
#include <limits>

#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#define ASSERT_WRITE(...) ASSERT_TRUE(sayvane::test::writeFile(__VA_ARGS__))

#include <sys/stat.h>

using namespace sayvane;

TEST(ConfigStore, FirstLaunchWritesTheDefaults)
{
    ConfigStore store;
    EXPECT_EQ(store.config(), Config::defaults());
    EXPECT_EQ(Config::fromJson(test::readFile(Config::configURL())), Config::defaults());
}

TEST(ConfigStore, AnEmptyObjectFileIsUsedAsItIsAndNotRewritten)
{
    ASSERT_WRITE(Config::configURL(), "{}");
    ConfigStore store;
    EXPECT_EQ(store.config(), Config::defaults());
    EXPECT_EQ(test::readFile(Config::configURL()), "{}");
}

TEST(ConfigStore, PublishesTheCurrentValueThenEveryAssignmentBeforeItIsStored)
{
    ConfigStore store;
    QObject receiver;
    QList<QString> seen;
    QList<QString> storedWhenNotified;
    store.subscribe(&receiver, [&](const Config& c) {
        seen.append(c.language);
        storedWhenNotified.append(store.config().language);
    });
    Config c = store.config();
    c.language = "de";
    store.setConfig(c);
    store.setConfig(c);  // equal: still announced

    EXPECT_EQ(seen, (QList<QString>{"en", "de", "de"}));
    EXPECT_EQ(storedWhenNotified, (QList<QString>{"en", "en", "de"}));
    EXPECT_EQ(store.config().language, "de");
}

TEST(ConfigStore, SavesOnlyWhenTheValueChangesAndDropsUnknownKeys)
{
    ASSERT_WRITE(Config::configURL(), R"({"language": "it", "someFutureKey": true})");
    ConfigStore store;
    EXPECT_EQ(store.config().language, "it");

    store.setConfig(store.config());
    EXPECT_TRUE(test::readFile(Config::configURL()).contains("someFutureKey"));

    Config c = store.config();
    c.playSoundCues = true;
    store.setConfig(c);
    const QByteArray saved = test::readFile(Config::configURL());
    EXPECT_FALSE(saved.contains("someFutureKey"));
    EXPECT_EQ(Config::fromJson(saved), c);
}

// The entries beside config.json that hold an unreadable file.
QStringList asideEntries()
{
    return QDir(Paths::configFolder())
        .entryList({"config.json.unreadable-*"}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
}

TEST(ConfigStore, AnUndecodableFileIsKeptAsideAtOnceAndTheUserIsTold)
{
    const QByteArray original = R"({"hotkey": "rightControl", "apiKeys": {"openai": "sk-keep-me"})";
    ASSERT_WRITE(Config::configURL(), original);

    ConfigStore store;
    EXPECT_EQ(store.config(), Config::defaults());
    const QStringList aside = asideEntries();
    ASSERT_EQ(aside.size(), 1);
    const QString kept = Paths::configFolder() + "/" + aside.first();
    EXPECT_EQ(test::readFile(kept), original);
    EXPECT_FALSE(QFileInfo::exists(Config::configURL()));
    EXPECT_EQ(store.loadProblem(),
              "Your settings file could not be read; it was kept as " + Paths::withTilde(kept)
                  + " and the defaults are in use");
    EXPECT_TRUE(store.loadProblem().contains("~/.config/Sayvane/config.json.unreadable-"));

    Config c = store.config();
    c.language = "es";
    store.setConfig(c);
    EXPECT_EQ(Config::fromJson(test::readFile(Config::configURL())), c);
    EXPECT_EQ(test::readFile(kept), original);

    Log::flush();
    const QByteArray log = test::readFile(Log::dir() + "/sayvane.log");
    EXPECT_TRUE(log.contains(aside.first().toUtf8())) << log.constData();
    EXPECT_TRUE(log.contains("(not a JSON object)"));
    EXPECT_FALSE(log.contains("sk-keep-me"));

    // Told once: the next start finds the defaults that were saved.
    store.dismissLoadProblem();
    EXPECT_TRUE(store.loadProblem().isEmpty());
    EXPECT_TRUE(ConfigStore().loadProblem().isEmpty());
}

TEST(ConfigStore, ReadOnlyLeavesTheFilesAsTheyAreForTheNextStartToKeepAsideAndTell)
{
    const QString path = Config::configURL();
    const QByteArray undecodable = R"([{"hotkey": "rightControl", "apiKeys": {"openai": "sk-keep-me"}}])";
    {
        SCOPED_TRACE("undecodable");
        ASSERT_WRITE(path, undecodable, 0600);
        ConfigStore look(ConfigStore::Access::readOnly);
        EXPECT_EQ(look.config(), Config::defaults());
        EXPECT_EQ(look.loadProblem(),
                  "Your settings file could not be read; it is left as it is at "
                  "~/.config/Sayvane/config.json, and the next start keeps it aside and uses "
                  "the defaults");
        Config c = look.config();
        c.language = "es";
        EXPECT_TRUE(look.setConfig(c));
        EXPECT_EQ(test::readFile(path), undecodable);
        EXPECT_EQ(test::fileMode(path), 0600);
        EXPECT_TRUE(asideEntries().isEmpty());

        // The next start is told, as if no look had been taken.
        ConfigStore next;
        EXPECT_TRUE(next.loadProblem().startsWith("Your settings file could not be read; it was kept as "));
        EXPECT_EQ(asideEntries().size(), 1);
    }
    {
        SCOPED_TRACE("a FIFO");
        QDir(Paths::configFolder()).removeRecursively();
        QDir().mkpath(Paths::configFolder());
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        ConfigStore look(ConfigStore::Access::readOnly);
        EXPECT_FALSE(look.loadProblem().isEmpty());
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_TRUE(asideEntries().isEmpty());
    }
    {
        SCOPED_TRACE("missing");
        QDir(Paths::configFolder()).removeRecursively();
        ConfigStore look(ConfigStore::Access::readOnly);
        EXPECT_EQ(look.config(), Config::defaults());
        EXPECT_TRUE(look.loadProblem().isEmpty());
        EXPECT_FALSE(ConfigFile::entryExists(path)) << "the defaults are written by a real start";
    }
}

TEST(ConfigStore, WhatIsNotASmallRegularFileIsNeverReadAndNeverBlocks)
{
    const QString path = Config::configURL();
    struct Case {
        const char* name;
        std::function<bool()> make;
        const char* why;
    };
    const QList<Case> cases{
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }, "not a regular file"},
        {"a link to /dev/zero", [&] { return QFile::link("/dev/zero", path); }, "not a regular file"},
        {"a folder", [&] { return QDir().mkpath(path); }, "not a regular file"},
        {"10 MB", [&] { return test::writeFile(path, "{\"language\": \"" + QByteArray(10 << 20, 'x') + "\"}"); },
         "larger than 1 MB"},
        {"a link to nothing", [&] { return QFile::link(path + ".gone", path); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Paths::configFolder()).removeRecursively();
        QDir().mkpath(Paths::configFolder());
        ASSERT_TRUE(c.make());
        QElapsedTimer timer;
        timer.start();
        ConfigStore store;
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_EQ(store.config(), Config::defaults());
        if (!c.why) {
            // A dangling link is a file not written yet: the defaults go to its target.
            EXPECT_TRUE(store.loadProblem().isEmpty());
            EXPECT_TRUE(QFileInfo(path).isSymLink());
            EXPECT_EQ(Config::fromJson(test::readFile(path + ".gone")), Config::defaults());
            continue;
        }
        EXPECT_FALSE(store.loadProblem().isEmpty());
        EXPECT_EQ(asideEntries().size(), 1);
        Log::flush();
        EXPECT_TRUE(test::readFile(Log::dir() + "/sayvane.log").contains(c.why));
    }
}

TEST(ConfigStore, SavingThroughALinkWritesItsTargetAndKeepsTheLink)
{
    // Settings kept in a dotfiles folder, linked into place.
    const QString dotfiles = test::TestHome::current()->path() + "/dotfiles";
    ASSERT_WRITE(dotfiles + "/sayvane.json", R"({"language": "it"})", 0644);
    QDir().mkpath(Paths::configFolder());
    ASSERT_TRUE(QFile::link("../../dotfiles/sayvane.json", Config::configURL()));

    ConfigStore store;
    EXPECT_EQ(store.config().language, "it");
    for (const char* language : {"de", "fr"}) {
        Config c = store.config();
        c.language = language;
        store.setConfig(c);
        EXPECT_TRUE(QFileInfo(Config::configURL()).isSymLink());
        EXPECT_EQ(Config::fromJson(test::readFile(dotfiles + "/sayvane.json"))->language, language);
    }
    EXPECT_EQ(test::fileMode(dotfiles + "/sayvane.json"), 0600);
    EXPECT_EQ(QDir(dotfiles).entryList(QDir::Files), QStringList{"sayvane.json"});
    EXPECT_EQ(QDir(Paths::configFolder()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"config.json"});
}

TEST(ConfigStore, RefusesAValueThatWouldNotReadBack)
{
    ConfigStore store;
    int announced = 0;
    QObject receiver;
    store.subscribe(&receiver, [&](const Config&) { ++announced; });
    const QByteArray before = test::readFile(Config::configURL());
    for (const auto& change : std::vector<std::function<void(Config&)>>{
             [](Config& c) { c.serverPort = 70000; },
             [](Config& c) { c.maxDictationSeconds = 1e300; },
             [](Config& c) { c.minHoldSeconds = -1; },
             [](Config& c) { c.keepListeningSeconds = std::numeric_limits<double>::quiet_NaN(); },
             [](Config& c) { c.idleUnloadMinutes = -1; },
         }) {
        Config c = store.config();
        change(c);
        EXPECT_FALSE(store.setConfig(c));
    }
    EXPECT_EQ(announced, 1);  // the value delivered on subscription only
    EXPECT_EQ(store.config(), Config::defaults());
    EXPECT_EQ(test::readFile(Config::configURL()), before);
}

TEST(ConfigStore, ABadValueCostsOnlyItselfAndIsToldOnce)
{
    ASSERT_WRITE(Config::configURL(), R"({"provider": "groq", "apiKeys": {"groq": "gsk-keep-me"},
        "hotkey": "rightControl", "idleUnloadMinutes": -1, "activationMode": "press"})");

    ConfigStore store;
    EXPECT_EQ(store.config().provider, TranscriptionProvider::groq);
    EXPECT_EQ(store.config().apiKey(), "gsk-keep-me");
    EXPECT_EQ(store.config().hotkey, HotkeyChoice::rightCtrl);
    EXPECT_EQ(store.config().idleUnloadMinutes, 0);
    EXPECT_EQ(store.config().activationMode, ActivationMode::hold);
    EXPECT_FALSE(store.settingsUnread());
    EXPECT_EQ(store.loadProblemTitle(), "Sayvane could not use some of its settings");
    EXPECT_EQ(store.loadProblem(),
              "Some of your settings could not be used; each of these was replaced, and your "
              "other settings are kept:\n"
              "activationMode was \"press\"; \"hold\" is used instead\n"
              "idleUnloadMinutes was -1; 0 is used instead");
    EXPECT_TRUE(asideEntries().isEmpty());

    // Saved at once with what is in use, so the next start has nothing to say.
    EXPECT_EQ(Config::fromJson(test::readFile(Config::configURL())), store.config());
    EXPECT_TRUE(ConfigStore().loadProblem().isEmpty());

    Log::flush();
    const QByteArray log = test::readFile(Log::dir() + "/sayvane.log");
    EXPECT_TRUE(log.contains("app: config.json: idleUnloadMinutes was -1; 0 is used instead")) << log.constData();
    EXPECT_FALSE(log.contains("gsk-keep-me"));
}

TEST(ConfigStore, AFileOthersCanReadIsMadeOwnerOnlyAtStart)
{
    // Also through a link, where the target holds the keys.
    const QString dotfiles = test::TestHome::current()->path() + "/dotfiles/sayvane.json";
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "plain");
        QDir(Paths::configFolder()).removeRecursively();
        const QString file = linked ? dotfiles : Config::configURL();
        ASSERT_WRITE(file, R"({"apiKeys": {"openai": "sk-1"}})", 0644);
        if (linked) {
            QDir().mkpath(Paths::configFolder());
            ASSERT_TRUE(QFile::link(dotfiles, Config::configURL()));
        }
        ConfigStore store;
        EXPECT_EQ(test::fileMode(file), 0600);
        EXPECT_EQ(store.config().apiKeys.value("openai"), "sk-1");
        Log::flush();
        EXPECT_TRUE(test::readFile(Log::dir() + "/sayvane.log")
                        .contains("app: config.json had permissions 0644; made them 0600"));
    }
    // A look with --check changes nothing.
    ASSERT_TRUE(::chmod(QFile::encodeName(dotfiles).constData(), 0640) == 0);
    ConfigStore look(ConfigStore::Access::readOnly);
    EXPECT_EQ(test::fileMode(dotfiles), 0640);
}

// A small file system mounted at the config folder for the length of a test,
// to fill up or make read-only. Needs root; the test is skipped otherwise.
class SmallDisk {
public:
    SmallDisk() : m_path(Paths::configFolder())
    {
        QDir().mkpath(m_path);
        m_mounted = run({"mount", "-t", "tmpfs", "-o", "size=16k,mode=0700", "tmpfs", m_path});
    }
    ~SmallDisk()
    {
        if (m_mounted)
            run({"umount", "-l", m_path});
    }
    bool mounted() const { return m_mounted; }
    // Fills every free byte with another file.
    void fill()
    {
        QFile filler(m_path + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {}
    }
    void empty() { QFile::remove(m_path + "/filler"); }
    bool makeReadOnly(bool readOnly) { return run({"mount", "-o", readOnly ? "remount,ro" : "remount,rw", m_path}); }

private:
    static bool run(const QStringList& command) { return QProcess::execute(command.first(), command.mid(1)) == 0; }
    QString m_path;
    bool m_mounted = false;
};

TEST(ConfigStore, AFailedSaveIsToldAtOnceAndTriedAgainOnTheNextChange)
{
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs at the config folder (needs root)";
    ConfigStore store;
    QStringList told;
    QObject::connect(&store, &ConfigStore::saveProblemChanged, [&] { told << store.saveProblem(); });
    const auto change = [&store](const char* language) {
        Config c = store.config();
        c.language = language;
        c.apiKeys.insert("openai", "sk-typed-just-now");
        EXPECT_TRUE(store.setConfig(c));
    };

    disk.fill();
    change("de");
    EXPECT_EQ(told, QStringList{"Your change was not saved: No space left on device"});
    EXPECT_EQ(store.config().language, "de") << "kept in memory";
    EXPECT_EQ(Config::fromJson(test::readFile(Config::configURL()))->language, "en") << "the old file is whole";
    change("fr");
    EXPECT_EQ(told.size(), 1) << "the same reason is not told twice";

    // Room again: the next assignment saves, even of the same value.
    disk.empty();
    store.setConfig(store.config());
    EXPECT_EQ(told.size(), 2);
    EXPECT_TRUE(store.saveProblem().isEmpty());
    const auto saved = Config::fromJson(test::readFile(Config::configURL()));
    EXPECT_EQ(saved->language, "fr");
    EXPECT_EQ(saved->apiKeys.value("openai"), "sk-typed-just-now");

    ASSERT_TRUE(disk.makeReadOnly(true));
    change("it");
    EXPECT_EQ(store.saveProblem(), "Your change was not saved: Read-only file system");
    // --check finds it too, without writing anything.
    EXPECT_EQ(ConfigFile::writeProblem(Config::configURL(), 100), "Read-only file system");
    ASSERT_TRUE(disk.makeReadOnly(false));
    EXPECT_TRUE(ConfigFile::writeProblem(Config::configURL(), 100).isEmpty());
    EXPECT_EQ(QDir(Paths::configFolder()).entryList(QDir::Files), QStringList{"config.json"});

    Log::flush();
    const QByteArray log = test::readFile(Log::dir() + "/sayvane.log");
    EXPECT_TRUE(log.contains("app: config.json could not be saved (No space left on device)")) << log.constData();
    EXPECT_TRUE(log.contains("app: config.json saved again"));
}

TEST(ConfigStore, NeverWritesThroughALinkToWhatIsNotARegularFile)
{
    const QString target = test::TestHome::current()->path() + "/dotfiles/sayvane.json";
    ASSERT_WRITE(target, "{}", 0600);
    QDir().mkpath(Paths::configFolder());
    ASSERT_TRUE(QFile::link(target, Config::configURL()));
    ConfigStore store;

    // The target is swapped for a FIFO after the start.
    ASSERT_TRUE(QFile::remove(target));
    ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    Config c = store.config();
    c.language = "de";
    store.setConfig(c);
    EXPECT_EQ(store.saveProblem(),
              "Your change was not saved: config.json is a link to " + target + ", which is not a regular file");
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(Config::configURL()).isSymLink());
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::System),
              QStringList{"sayvane.json"});
}
