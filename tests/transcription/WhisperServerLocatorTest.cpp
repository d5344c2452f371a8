// Where the whisper-server and the voice-activity model are looked for.
#include "StandIn.h"

#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"
#include "support/TestFiles.h"
#include "transcription/WhisperServerLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

// PATH pointing at one folder for the lifetime of the object.
struct ScopedPath : ScopedEnv {
    explicit ScopedPath(const QString& folder) : ScopedEnv("PATH", QFile::encodeName(folder)) {}
};

TEST(WhisperServerLocator, CandidatesInOrderThenThePath)
{
    QTemporaryDir bin;
    const QString onPath = bin.filePath("whisper-server");
    ASSERT_TRUE(writeFile(onPath, "#!/bin/sh\n", 0755));
    ScopedPath path(bin.path());
    const QString bundled =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../libexec/sayvane/whisper-server");

    // The user's own copy, as scripts/install-whisper-server.sh installs it.
    const QString userCopy = qEnvironmentVariable("HOME") + "/.local/lib/sayvane/whisper-server";

    EXPECT_EQ(WhisperServerLocator::serverPathCandidates("/opt/x/whisper-server"),
              (QStringList{"/opt/x/whisper-server", bundled, userCopy, "/usr/local/bin/whisper-server",
                           "/usr/bin/whisper-server", onPath}));
    // An empty configured path is not a candidate.
    EXPECT_EQ(WhisperServerLocator::serverPathCandidates("").value(0), bundled);
}

TEST(WhisperServerLocator, ResolveTakesTheFirstExecutableAndSkipsOthers)
{
    if (systemServerInstalled())
        GTEST_SKIP() << "a whisper-server is installed on this machine";
    QTemporaryDir dir;
    const QString plain = dir.filePath("conf/whisper-server");
    const QString configured = dir.filePath("conf/runnable");
    const QString onPath = dir.filePath("bin/whisper-server");
    ASSERT_TRUE(writeFile(plain, "#!/bin/sh\n", 0644));
    ASSERT_TRUE(writeFile(configured, "#!/bin/sh\n", 0755));

    {
        ScopedPath path(dir.filePath("bin"));
        EXPECT_EQ(WhisperServerLocator::resolveServerPath(configured), configured);
        EXPECT_EQ(WhisperServerLocator::resolveServerPath(plain), std::nullopt);  // not executable
        EXPECT_EQ(WhisperServerLocator::resolveServerPath(""), std::nullopt);
    }
    ASSERT_TRUE(writeFile(onPath, "#!/bin/sh\n", 0755));
    ScopedPath path(dir.filePath("bin"));
    EXPECT_EQ(WhisperServerLocator::resolveServerPath(plain), onPath);
    EXPECT_EQ(WhisperServerLocator::resolveServerPath(dir.filePath("missing")), onPath);
    // The user's own copy comes before the system folders and PATH.
    const QString userCopy = qEnvironmentVariable("HOME") + "/.local/lib/sayvane/whisper-server";
    ASSERT_TRUE(writeFile(userCopy, "#!/bin/sh\n", 0755));
    EXPECT_EQ(WhisperServerLocator::resolveServerPath(plain), userCopy);
}

TEST(WhisperServerLocator, VoiceActivityModelFromTheCurrentFolder)
{
    QTemporaryDir dir;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_EQ(WhisperServerLocator::bundledVADModelPath(), std::nullopt);
    EXPECT_TRUE(writeFile(dir.filePath("vendor/ggml-silero-v5.1.2.bin"), "vad"));
    EXPECT_EQ(WhisperServerLocator::bundledVADModelPath(), QDir::currentPath() + "/vendor/ggml-silero-v5.1.2.bin");
    QDir::setCurrent(saved);
}

}  // namespace
}  // namespace sayvane::test
