// `sayvane --check` over the recording doubles: when dictation cannot work
// yet, the report ends with what to do next for each missing piece.
#include "app/SelfCheck.h"

#include "config/Config.h"
#include "core/Paths.h"
#include "models/GgmlModelBytes.h"
#include "models/ModelChoice.h"
#include "models/WhisperModel.h"
#include "support/TestFiles.h"
#include "support/doubles/RecordingPlatform.h"
#include "transcription/WhisperEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

namespace sayvane::test {
namespace {

QStringList nextSteps(const SelfCheck::Report& report)
{
    return report.lines.filter(QRegularExpression(QStringLiteral("^next: ")));
}

TEST(SelfCheck, EndsWithTheNextStepForEachMissingPiece)
{
    const QString server = QStandardPaths::findExecutable(QStringLiteral("true"));
    const QString model = Config::modelsDir() + QStringLiteral("/ggml-base.en.bin");
    struct Case {
        const char* name;
        std::function<void(Config&)> setup;
        bool audioInput;
        bool keys;
        QStringList next;  // beginnings of the "next:" lines, in order
    };
    const Case cases[] = {
        {"everything there",
         [&](Config& c) {
             c.whisperServerPath = server;
             c.modelPath = model;
         },
         true,
         true,
         {}},
        // The folder holds only a file that is no whole model: Sayvane
        // starts no download then, and the check promises none.
        {"no whisper-server, no model",
         [](Config& c) { c.whisperServerPath = QStringLiteral("/nonexistent/whisper-server"); },
         true,
         true,
         {"next: install whisper-server for this user with ", "next: get a speech model: pick one in Settings",
          "next: replace ~/.local/share/Sayvane/models/ggml-base.en.bin, which is not a whole model: "}},
        {"no key for Groq",
         [](Config& c) { c.provider = TranscriptionProvider::groq; },
         true,
         true,
         {"next: add your Groq API key in Settings \u2192 Transcription"}},
        {"no microphone, no keys",
         [&](Config& c) {
             c.whisperServerPath = server;
             c.modelPath = model;
         },
         false,
         false,
         {"next: connect a microphone", "next: make the dictation key work: "}},
    };
    ASSERT_TRUE(writeFile(model, {}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config config = Config::defaults();
        c.setup(config);
        QDir().mkpath(QFileInfo(Config::configURL()).absolutePath());
        config.save();
        RecordingPlatform platform;
        platform.permissions->trusted = c.keys;
        if (c.audioInput)
            platform.audio->setDefaultDevice(RecordingAudioBackend::Device{
                QStringLiteral("mic"), QStringLiteral("Microphone"), {16000, 1, SampleType::Float32}});
        else
            platform.audio->setDefaultDevice(std::nullopt);

        const SelfCheck::Report report = SelfCheck::run(platform.services());
        EXPECT_EQ(report.canDictate, c.next.isEmpty()) << report.lines.join('\n').toStdString();
        const QStringList next = nextSteps(report);
        ASSERT_EQ(next.size(), c.next.size()) << report.lines.join('\n').toStdString();
        for (int i = 0; i < next.size(); ++i)
            EXPECT_TRUE(next[i].startsWith(c.next[i])) << next[i].toStdString();
        // The steps come last, after the verdict.
        if (!next.isEmpty()) {
            EXPECT_EQ(report.lines.indexOf(QStringLiteral("dictation: not possible yet")),
                      report.lines.size() - next.size() - 1);
        }
    }
}

TEST(SelfCheck, TheEngineStepNamesTheInstallerAndThePlaceForAPath)
{
    Config config = Config::defaults();
    config.whisperServerPath = QStringLiteral("/nonexistent/whisper-server");
    QDir().mkpath(QFileInfo(Config::configURL()).absolutePath());
    config.save();
    RecordingPlatform platform;
    const QString step = nextSteps(SelfCheck::run(platform.services())).value(0);
    // This test program has no installed copy of the script beside it.
    EXPECT_TRUE(step.contains(QStringLiteral("scripts/install-whisper-server.sh"))) << step.toStdString();
    EXPECT_TRUE(step.contains(QStringLiteral("git, cmake, make and a C++ compiler")));
    EXPECT_TRUE(step.endsWith(QStringLiteral("set its path in Settings \u2192 Engine")));
}

TEST(SelfCheck, AModelInTheFolderIsNamedWhileTheConfiguredOneIsMissing)
{
    Config config = Config::defaults();
    config.whisperServerPath = QStandardPaths::findExecutable(QStringLiteral("true"));
    config.modelPath = Config::modelsDir() + QStringLiteral("/gone.bin");
    QDir().mkpath(QFileInfo(Config::configURL()).absolutePath());
    config.save();
    RecordingPlatform platform;
    platform.audio->setDefaultDevice(RecordingAudioBackend::Device{
        QStringLiteral("mic"), QStringLiteral("Microphone"), {16000, 1, SampleType::Float32}});
    platform.permissions->trusted = true;

    // An empty folder: the start downloads the model that suits this computer.
    const QStringList empty = nextSteps(SelfCheck::run(platform.services()));
    ASSERT_EQ(empty.size(), 1);
    EXPECT_TRUE(
        empty[0].contains(ModelChoice::firstModel(ModelChoice::Computer::here(config), config.language).fileName))
        << empty[0].toStdString();

    const QString dropped = Config::modelsDir() + QStringLiteral("/my-model.bin");
    ASSERT_TRUE(writeFile(dropped, ggmlModelBytes()));
    const SelfCheck::Report report = SelfCheck::run(platform.services());
    EXPECT_TRUE(report.canDictate) << report.lines.join('\n').toStdString();
    EXPECT_TRUE(report.lines.contains(
        QStringLiteral("model: ~/.local/share/Sayvane/models/my-model.bin (present, from the models folder; the "
                       "configured ~/.local/share/Sayvane/models/gone.bin is missing)")))
        << report.lines.join('\n').toStdString();
}

}  // namespace
}  // namespace sayvane::test
