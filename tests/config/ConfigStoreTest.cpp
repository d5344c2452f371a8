#include "config/ConfigStore.h"
#include "config/Log.h"
#include "core/Paths.h"

#include <QDir>
#include <QFile>

#include "support/TestFiles.h"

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

TEST(ConfigStore, AnUndecodableFileKeepsItsBytesAsideBeforeTheFirstSave)
{
    const QByteArray original = R"({"hotkey": "capsLock", "apiKeys": {"openai": "sk-keep-me"}})";
    ASSERT_WRITE(Config::configURL(), original);

    ConfigStore store;
    EXPECT_EQ(store.config(), Config::defaults());
    // Nothing is touched until something is saved.
    EXPECT_EQ(test::readFile(Config::configURL()), original);

    Config c = store.config();
    c.language = "es";
    store.setConfig(c);

    const QStringList aside =
        QDir(Paths::appFolder()).entryList({"config.json.unreadable-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(test::readFile(Paths::appFolder() + "/" + aside.first()), original);
    EXPECT_EQ(Config::fromJson(test::readFile(Config::configURL())), c);

    Log::flush();
    const QByteArray log = test::readFile(Log::dir() + "/sayvane.log");
    EXPECT_TRUE(log.contains(aside.first().toUtf8())) << log.constData();
    EXPECT_FALSE(log.contains("sk-keep-me"));
}
