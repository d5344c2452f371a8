// The model that suits this computer: by GPU, physical cores, measured
// times and language; the one taken from the models folder; the advice.
#include "models/ModelChoice.h"

#include "GgmlModelBytes.h"
#include "config/Config.h"
#include "models/ModelTimings.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

TEST(ModelChoice, FirstModelByGpuCoresAndLanguage)
{
    struct Case {
        bool gpu;
        int cores;
        const char* language;
        const char* expected;
    };
    const Case cases[] = {
        {true, 2, "en", "ggml-large-v3-turbo-q5_0.bin"},
        {true, 16, "de", "ggml-large-v3-turbo-q5_0.bin"},
        {false, 32, "en", "ggml-small.en.bin"},
        {false, 26, "en", "ggml-small.en.bin"},
        {false, 25, "en", "ggml-base.en.bin"},
        {false, 8, "en", "ggml-base.en.bin"},
        {false, 2, "en", "ggml-base.en.bin"},
        // English-only models only for English: not for another language, nor for detection.
        {false, 2, "fr", "ggml-small.bin"},
        {false, 8, "auto", "ggml-small.bin"},
        {false, 8, "en-GB", "ggml-small.bin"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModelChoice::firstModel(c.gpu, c.cores, c.language).fileName, c.expected)
            << c.gpu << " " << c.cores << " " << c.language;
    }
}

TEST(ModelChoice, OnceAModelIsTimedTheLargestExpectedUnderASecond)
{
    struct Case {
        QMap<QString, qint64> measured;
        const char* language;
        const char* expected;
    };
    const Case cases[] = {
        // Base took 120 ms: Small (2.8×) fits, Large (14×) would not.
        {{{"ggml-base.en.bin", 120}}, "en", "ggml-small.en.bin"},
        {{{"ggml-base.en.bin", 120}}, "de", "ggml-small.bin"},
        // Base took 25 ms: even Large is expected under a second.
        {{{"ggml-base.en.bin", 25}}, "en", "ggml-large-v3-turbo-q5_0.bin"},
        // Small's own time counts for Small, and the largest measured scales the rest.
        {{{"ggml-small.bin", 1400}, {"ggml-base.en.bin", 100}}, "en", "ggml-base.en.bin"},
        // Slower than the target with everything: the smallest for the language.
        {{{"ggml-base.en.bin", 1500}}, "en", "ggml-base.en.bin"},
        {{{"ggml-base.en.bin", 1500}}, "auto", "ggml-small.bin"},
        // A custom model that says no size is no measure: the cores decide (8 here).
        {{{"my-model.bin", 50}}, "en", "ggml-base.en.bin"},
    };
    for (const Case& c : cases) {
        const ModelChoice::Computer computer{false, 8, c.measured};
        EXPECT_EQ(ModelChoice::firstModel(computer, c.language).fileName, c.expected)
            << c.measured.firstKey().toStdString() << " " << c.language;
    }
    EXPECT_EQ(ModelChoice::firstModel(ModelChoice::Computer{true, 2, {{"ggml-base.en.bin", 900}}}, "en").fileName,
              "ggml-large-v3-turbo-q5_0.bin");
}

TEST(ModelChoice, TheModelInTheFolderThatSuitsThisComputerOrTheNewest)
{
    const QString folder = Config::modelsDir();
    auto put = [&](const char* name, const QByteArray& bytes) {
        ASSERT_TRUE(writeFile(folder + "/" + name, bytes));
        QThread::msleep(20);  // each added after the last
    };
    Config config = Config::defaults();
    config.modelPath = folder + "/ggml-large-v3-turbo.bin";  // missing
    const ModelChoice::Computer eightCores{false, 8, {}};

    EXPECT_EQ(ModelChoice::modelInFolder(config, eightCores), std::nullopt);  // nothing there
    put("theirs.bin", ggmlModelBytes());
    put("mine.bin", ggmlModelBytes());
    put("cut.bin", ggmlModelBytes().left(200));                                   // still being copied in
    put("ggml-silero-v5.1.2.bin", QByteArray("GGUF") + ggmlModelBytes().mid(4));  // no whisper model
    EXPECT_EQ(ModelChoice::modelInFolder(config, eightCores), folder + "/mine.bin");

    put("ggml-base.en.bin", ggmlModelBytes());
    put("ggml-small.en.bin", ggmlModelBytes());
    struct Case {
        ModelChoice::Computer computer;
        const char* language;
        const char* expected;
    };
    const Case cases[] = {
        {eightCores, "en", "ggml-base.en.bin"},  // the suited one is there
        {{false, 32, {}}, "en", "ggml-small.en.bin"},
        // Not English: no English-only model while another is there.
        {eightCores, "fr", "mine.bin"},
        {{true, 8, {}}, "en", "ggml-small.en.bin"},  // the largest no larger than Large
    };
    for (const Case& c : cases) {
        config.language = c.language;
        EXPECT_EQ(ModelChoice::modelInFolder(config, c.computer), folder + "/" + c.expected) << c.language;
    }
    put("ggml-small.bin", ggmlModelBytes());
    config.language = "fr";
    EXPECT_EQ(ModelChoice::modelInFolder(config, eightCores), folder + "/ggml-small.bin");
    // The configured model there: nothing is chosen instead.
    config.modelPath = folder + "/theirs.bin";
    EXPECT_EQ(ModelChoice::modelInFolder(config, eightCores), std::nullopt);
}

TEST(ModelTimings, KeptPerModelFileAndTheAdviceFollowsThem)
{
    EXPECT_TRUE(ModelTimings::all().isEmpty());
    ModelTimings::record(Config::modelsDir() + "/ggml-small.bin", 1400);
    ModelTimings::record("/elsewhere/ggml-base.en.bin", 180);
    ModelTimings::record("/elsewhere/ggml-base.en.bin", 160);  // the latest counts
    ModelTimings::record("/elsewhere/zero.bin", 0);            // no measurement
    const QMap<QString, qint64> kept = ModelTimings::all();
    EXPECT_EQ(kept, (QMap<QString, qint64>{{"ggml-small.bin", 1400}, {"ggml-base.en.bin", 160}}));
    EXPECT_EQ(ModelTimings::forModel("ggml-base.en.bin"), 160);

    struct Case {
        const char* model;
        qint64 ms;
        const char* language;
        ModelTimings::Advice advice;
        const char* suggested;
    };
    const Case cases[] = {
        {"ggml-small.bin", 1400, "en", ModelTimings::Advice::faster, "ggml-base.en.bin"},
        // No smaller multilingual model in the catalog.
        {"ggml-small.bin", 1400, "de", ModelTimings::Advice::none, nullptr},
        {"ggml-large-v3-turbo.bin", 4000, "de", ModelTimings::Advice::faster, "ggml-small.bin"},
        {"ggml-base.en.bin", 160, "en", ModelTimings::Advice::moreAccurate, "ggml-small.en.bin"},
        {"ggml-base.en.bin", 400, "en", ModelTimings::Advice::none, nullptr},
        {"ggml-small.bin", 25, "de", ModelTimings::Advice::moreAccurate, "ggml-large-v3-turbo-q5_0.bin"},
        {"my-model.bin", 3000, "en", ModelTimings::Advice::none, nullptr},
    };
    for (const Case& c : cases) {
        const ModelTimings::Suggestion s = ModelTimings::suggest(c.model, c.language, {{c.model, c.ms}});
        EXPECT_EQ(s.advice, c.advice) << c.model << " " << c.ms;
        EXPECT_EQ(s.model ? s.model->fileName.toStdString() : std::string(), c.suggested ? c.suggested : "")
            << c.model << " " << c.ms;
    }
    EXPECT_EQ(ModelTimings::suggest("ggml-base.en.bin", "en", {}).advice, ModelTimings::Advice::none);
}

}  // namespace
}  // namespace sayvane::test
